#include "core/pages/settings/notification_section.hpp"

#include "core/chat/csv/white_space.hpp"

namespace tavrel {
namespace {

std::string messageOr(const std::exception& failure, std::string_view fallback) {
  const std::string message = failure.what();
  return message.empty() ? std::string(fallback) : message;
}

}  // namespace

Task<void> NotificationSection::load(PageTasks::Ticket ticket) {
  const std::optional<std::string> organisationId = state_.organisationId;
  auto preferences = co_await readNotificationPreferences(context_.api(), state_.userId, organisationId);
  if (!ticket.current()) co_return;
  state_.preferences = std::move(preferences);
  std::optional<ChannelStatus> channels;
  try {
    channels = channelStatusOf(co_await context_.api().apiGet("/notifications"));
  } catch (const std::exception&) {
    // Both channels count as not ready.
  }
  if (!ticket.current()) co_return;
  state_.channels = std::move(channels);
}

bool NotificationSection::onIntent(std::string_view name, const json& args) {
  const bool signedIn = !state_.userId.empty();
  if (name == "setPreference") {
    if (!signedIn || state_.savingPreferences) return true;
    setPreference(stringField(args, "name").value_or(""), args.value("value", json()));
  } else if (name == "savePreferences") {
    if (!signedIn || state_.savingPreferences) return true;
    tasks_.spawn(savePreferences(tasks_.ticket()));
  } else if (name == "sendTest") {
    const auto channel = stringField(args, "channel").value_or("");
    if (!signedIn || state_.testingChannel || (channel != "email" && channel != "telegram")) return true;
    tasks_.spawn(sendTest(tasks_.ticket(), channel));
  } else if (name == "findChat") {
    if (state_.findingChats) return true;
    tasks_.spawn(findChat(tasks_.ticket()));
  } else if (name == "useBotForTavrel") {
    if (state_.switchingBot || !state_.botConflict) return true;
    tasks_.spawn(useBotForTavrel(tasks_.ticket()));
  } else if (name == "chooseChat") {
    state_.preferences.telegram.enabled = true;
    state_.preferences.telegram.chatId = std::string(trimWhiteSpace(stringField(args, "id").value_or("")));
    ++state_.fieldsRevision;
    publish_();
  } else if (name == "sendDigest") {
    if (!signedIn || state_.sendingDigest) return true;
    tasks_.spawn(sendDigest(tasks_.ticket()));
  } else {
    return false;
  }
  return true;
}

void NotificationSection::setPreference(std::string_view name, const json& value) {
  auto& shown = state_.preferences;
  if (name == "minSeverity") {
    if (value != "low" && value != "medium" && value != "high") return;
    shown.minSeverity = value.get<std::string>();
  } else if (!value.is_boolean()) {
    return;
  } else if (name == "proactive") {
    shown.proactive = value.get<bool>();
  } else if (name == "native") {
    shown.native = value.get<bool>();
  } else if (name == "emailEnabled") {
    shown.email.enabled = value.get<bool>();
  } else if (name == "telegramEnabled") {
    shown.telegram.enabled = value.get<bool>();
  } else {
    return;
  }
  tasks_.spawn(savePreferences(tasks_.ticket()));
}

Task<void> NotificationSection::store() {
  co_await writeNotificationPreferences(context_.api(), state_.preferences, state_.userId,
                                        state_.organisationId);
}

Task<bool> NotificationSection::ensureNotificationPermission() {
  auto* desktop = context_.desktopServices();
  if (!desktop) co_return false;
  try {
    co_return co_await desktop->notificationsAllowed();
  } catch (const std::exception&) {
    co_return false;
  }
}

void NotificationSection::report(StatusMessage message) {
  state_.status = std::move(message);
}

Task<void> NotificationSection::savePreferences(PageTasks::Ticket ticket) {
  state_.status.reset();
  state_.savingPreferences = true;
  publish_();
  std::optional<std::string> failure;
  try {
    co_await store();
    if (!ticket.current()) co_return;
    // A refusal is not reported: the toast still tells of new insights.
    if (state_.preferences.proactive && state_.preferences.native) co_await ensureNotificationPermission();
  } catch (const std::exception& e) {
    failure = messageOr(e, "Could not save preferences");
  }
  if (!ticket.current()) co_return;
  report(failure ? StatusMessage{StatusMessage::Kind::Error, *failure}
                 : StatusMessage{StatusMessage::Kind::Ok, "Notification preferences saved."});
  state_.savingPreferences = false;
  publish_();
}

Task<void> NotificationSection::sendTest(PageTasks::Ticket ticket, std::string channel) {
  state_.status.reset();
  state_.testingChannel = channel;
  publish_();
  std::optional<StatusMessage> outcome;
  try {
    co_await store();
    if (!ticket.current()) co_return;
    json body{{"channel", channel}, {"overrides", toJson(state_.preferences)}};
    const auto answer = co_await context_.api().apiPost("/notifications/test", std::move(body));
    outcome = testResultOf(answer, channel);
  } catch (const std::exception& e) {
    outcome = StatusMessage{StatusMessage::Kind::Error, messageOr(e, testFailureText(channel))};
  }
  if (!ticket.current()) co_return;
  report(std::move(*outcome));
  state_.testingChannel.reset();
  publish_();
}

Task<void> NotificationSection::findChat(PageTasks::Ticket ticket) {
  state_.status.reset();
  state_.findingChats = true;
  state_.botConflict = false;
  publish_();
  std::optional<StatusMessage> outcome;
  try {
    const auto answer = co_await context_.api().apiGet("/notifications/telegram/chats");
    if (!ticket.current()) co_return;
    if (!answerOk(answer)) {
      const auto error = answerErrorText(answer);
      state_.botConflict = mentionsWebhook(error);
      outcome = StatusMessage{StatusMessage::Kind::Error,
                              state_.botConflict ? "This bot is currently connected to another integration. "
                                                   "Use it for Tavrel notifications to continue."
                              : error.empty()    ? "Could not read Telegram chats."
                                                 : error};
    } else {
      state_.foundChats = telegramChatsOf(answer);
      outcome = takeFoundChats(state_.foundChats, state_.preferences);
      ++state_.fieldsRevision;
    }
  } catch (const std::exception& e) {
    outcome = StatusMessage{StatusMessage::Kind::Error, messageOr(e, "Could not read Telegram chats.")};
  }
  if (!ticket.current()) co_return;
  report(std::move(*outcome));
  state_.findingChats = false;
  publish_();
}

Task<void> NotificationSection::useBotForTavrel(PageTasks::Ticket ticket) {
  state_.status.reset();
  state_.switchingBot = true;
  publish_();
  std::optional<StatusMessage> outcome;
  try {
    const auto answer = co_await context_.api().apiPost("/notifications/telegram/relink", json::object());
    if (!ticket.current()) co_return;
    if (!answerOk(answer)) {
      const auto error = answerErrorText(answer);
      outcome = StatusMessage{StatusMessage::Kind::Error,
                              error.empty() ? "Could not switch the Telegram bot to Tavrel." : error};
    } else {
      state_.botConflict = false;
      state_.foundChats = telegramChatsOf(answer);
      outcome = takeFoundChats(state_.foundChats, state_.preferences);
      ++state_.fieldsRevision;
    }
  } catch (const std::exception& e) {
    outcome = StatusMessage{StatusMessage::Kind::Error,
                            messageOr(e, "Could not switch the Telegram bot to Tavrel.")};
  }
  if (!ticket.current()) co_return;
  report(std::move(*outcome));
  state_.switchingBot = false;
  publish_();
}

Task<void> NotificationSection::sendDigest(PageTasks::Ticket ticket) {
  state_.status.reset();
  state_.sendingDigest = true;
  publish_();
  std::optional<StatusMessage> outcome;
  try {
    co_await store();
    if (!ticket.current()) co_return;
    const auto answer = co_await context_.api().apiPost("/notifications/digest", json::object());
    outcome = digestResultOf(answer);
  } catch (const std::exception& e) {
    outcome = StatusMessage{StatusMessage::Kind::Error, messageOr(e, "Could not send the digest.")};
  }
  if (!ticket.current()) co_return;
  report(std::move(*outcome));
  state_.sendingDigest = false;
  publish_();
}

}  // namespace tavrel
