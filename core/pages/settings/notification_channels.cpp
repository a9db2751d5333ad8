/*
 * Reads the server's notification answers into typed values and into the messages shown for them.
 * The answers' shape is not taken for granted: fields are reached through a lookup that yields
 * null when something is missing, so an incomplete answer ends in defaults. Taking found chats is
 * the one step that also changes its input, the preferences on screen.
 */
#include "core/pages/settings/notification_channels.hpp"

#include <algorithm>

#include "core/base/white_space.hpp"
#include "core/services/failure_text.hpp"

namespace tavrel {
namespace {

// Returns a reference into `object` or to a shared null, so the result must not outlive `object`.
// Since a null is accepted as `object` too, lookups can be chained: without `channels`, the fields
// below it are simply absent.
const json& member(const json& object, std::string_view name) {
  static const json absent;
  if (!object.is_object()) return absent;
  const auto found = object.find(name);
  return found == object.end() ? absent : *found;
}

std::string textForm(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  // An id sent as the number 12345 becomes "12345". Strings are taken directly above because
  // dump() would put quotes around them.
  if (value.is_number()) return value.dump();
  return {};
}

}  // namespace

bool answerOk(const json& answer) {
  return member(answer, "ok") == true;
}

std::string answerErrorText(const json& answer) {
  const auto& error = member(answer, "error");
  return error.is_string() ? shortErrorText(error.get<std::string>()) : std::string();
}

ChannelStatus channelStatusOf(const json& answer) {
  const auto& channels = member(answer, "channels");
  ChannelStatus status;
  // Comparing with true accepts a JSON boolean and nothing else; 1 or "true" leaves the channel
  // off.
  status.email = member(channels, "email") == true;
  status.telegram = member(channels, "telegram") == true;
  const auto& bot = member(channels, "telegramBot");
  status.telegramBot = bot.is_string() ? bot.get<std::string>() : std::string();
  return status;
}

std::vector<TelegramChat> telegramChatsOf(const json& answer) {
  std::vector<TelegramChat> chats;
  const auto& list = member(answer, "chats");
  if (!list.is_array()) return chats;
  for (const auto& entry : list) {
    if (!entry.is_object()) continue;
    // A record without an id or title is still kept, with empty text in its place.
    TelegramChat chat{textForm(member(entry, "id")), textForm(member(entry, "title")), std::nullopt};
    const auto& username = member(entry, "username");
    if (username.is_string() && !username.get<std::string>().empty())
      chat.username = username.get<std::string>();
    chats.push_back(std::move(chat));
  }
  return chats;
}

std::string telegramBotName(const ChannelStatus& status) {
  return status.telegramBot.empty() ? "@TavrelBiBot" : status.telegramBot;
}

std::string telegramBotLink(const ChannelStatus& status) {
  std::string_view name = status.telegramBot;
  if (name.empty()) name = "TavrelBiBot";
  // The name is stored with its "@", which the link form must not have: "@TavrelBiBot" becomes
  // "TavrelBiBot".
  if (name.starts_with('@')) name.remove_prefix(1);
  return "https://t.me/" + std::string(name);
}

std::string telegramChatLabel(const TelegramChat& chat) {
  return chat.username ? chat.title + " (@" + *chat.username + ")" : chat.title;
}

bool mentionsWebhook(std::string_view error) {
  std::string lower(error);
  // Lowers ASCII letters by hand, so the result does not depend on the locale and the bytes of
  // other UTF-8 characters stay as they are.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return lower.find("webhook") != std::string::npos;
}

StatusMessage takeFoundChats(const std::vector<TelegramChat>& chats, NotificationPreferences& shown) {
  // A single chat is filled in and switched on in the shown record, but nothing is stored here,
  // hence the request to save.
  if (chats.size() == 1) {
    shown.telegram.enabled = true;
    shown.telegram.chatId = std::string(trimWhiteSpace(chats.front().id));
    return {StatusMessage::Kind::Ok,
            "Linked " + chats.front().title + ". Click Save notification settings to keep it."};
  }
  if (chats.size() > 1)
    return {StatusMessage::Kind::Ok, "Found several chats. Choose the one you want in the list below."};
  return {StatusMessage::Kind::Error,
          "No chat found. Open the bot in Telegram, press Start, then try again."};
}

StatusMessage testResultOf(const json& answer, std::string_view channel) {
  if (answerOk(answer))
    return {StatusMessage::Kind::Ok, "Test " + std::string(channel) + " notification sent."};
  const auto error = answerErrorText(answer);
  return {StatusMessage::Kind::Error, error.empty() ? testFailureText(channel) : error};
}

std::string testFailureText(std::string_view channel) {
  return "Could not send the test " + std::string(channel) + " notification.";
}

StatusMessage digestResultOf(const json& answer) {
  const auto& errors = member(answer, "errors");
  // Errors are looked at before `sent`, so a digest that reached some channels but failed on
  // others is reported as an error. Entries "a" and "b" become "a; b", and the joined text is
  // shortened as a whole.
  if (errors.is_array() && !errors.empty()) {
    std::string text;
    for (const auto& entry : errors) {
      if (!text.empty()) text += "; ";
      text += entry.is_string() ? entry.get<std::string>() : entry.dump();
    }
    return {StatusMessage::Kind::Error, shortErrorText(text)};
  }
  const auto& sent = member(answer, "sent");
  // A missing or non-numeric count is treated like zero. Reading it as double covers integers and
  // fractions alike.
  if (!sent.is_number() || sent.get<double>() == 0)
    return {StatusMessage::Kind::Ok,
            "No unsent insights from today. New insights will be delivered automatically."};
  return {StatusMessage::Kind::Ok, "Digest sent to " + sent.dump() + " channel(s)."};
}

}  // namespace tavrel
