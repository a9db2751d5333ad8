#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json_text.hpp"
#include "core/services/notification_preferences.hpp"

namespace tavrel {

// What the server can deliver, from GET /notifications.
struct ChannelStatus {
  bool email = false;
  bool telegram = false;
  std::string telegramBot;  // the bot's user name ("@TavrelBiBot"), empty when not named
};

// A chat the server's bot can see.
struct TelegramChat {
  std::string id;  // as text, whatever form the server gave
  std::string title;
  std::optional<std::string> username;
};

// An outcome shown in the settings page's status message.
struct StatusMessage {
  enum class Kind { Ok, Error } kind;
  std::string text;
};

ChannelStatus channelStatusOf(const json& answer);
// The answer's `chats`; a missing list, and entries that are not records, count as none.
std::vector<TelegramChat> telegramChatsOf(const json& answer);

// The bot's user name as shown, and Telegram's public link to its chat.
std::string telegramBotName(const ChannelStatus& status);
std::string telegramBotLink(const ChannelStatus& status);
// A chooser entry: the title and, with a user name, " (@name)".
std::string telegramChatLabel(const TelegramChat& chat);

// Whether the answer's `ok` is exactly true.
bool answerOk(const json& answer);
// The `error` text of an answer (cut to the length error texts are shown at), empty when none.
std::string answerErrorText(const json& answer);
// Whether a refused chat search says another integration holds the bot's webhook.
bool mentionsWebhook(std::string_view error);

// What found chats do to the shown record and the message: one chat links it, several ask for a
// choice, none is an error.
StatusMessage takeFoundChats(const std::vector<TelegramChat>& chats, NotificationPreferences& shown);

// The outcome of POST /notifications/test for `channel`.
StatusMessage testResultOf(const json& answer, std::string_view channel);
// The fallback of a failed test.
std::string testFailureText(std::string_view channel);
// The outcome of POST /notifications/digest.
StatusMessage digestResultOf(const json& answer);

}  // namespace tavrel
