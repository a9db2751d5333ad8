/*
 * Runs the notification part of the settings page on state and tasks that belong to the page.
 * onIntent is the gate: it turns away an action whose busy flag is already up, and otherwise
 * starts a coroutine. That coroutine clears the status, raises its flag and publishes, waits for
 * the server, and checks its ticket before it touches the state again. Tests and digests store the
 * shown preferences first, so the server works with what the user sees.
 */
#include "core/pages/settings/notification_section.hpp"

#include "core/base/white_space.hpp"
#include "core/page/attempt.hpp"

namespace tavrel {

Task<void> NotificationSection::load(PageTasks::Ticket ticket) {
  const std::optional<std::string> organisationId = state_.organisationId;
  auto preferences = co_await readNotificationPreferences(context_.api(), state_.userId, organisationId);
  // Once the ticket is no longer current, the result is dropped and the state is left alone. Any
  // new co_await in this class that is followed by a state change needs the same check.
  if (!ticket.current()) co_return;
  state_.preferences = std::move(preferences);
  // A failed status read leaves both channels not ready.
  const auto status = co_await attempt(context_.api().apiGet("/notifications"));
  if (!ticket.current()) co_return;
  state_.channels = status ? std::optional(channelStatusOf(*status)) : std::nullopt;
}

// True means the name belongs to this section, not that something was started: refused and
// repeated intents also return true.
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
    // One field serves both channels, so a running email test also holds back a Telegram test.
    // Other channel names are dropped here, before they can reach the server.
    if (!signedIn || state_.testingChannel || (channel != "email" && channel != "telegram")) return true;
    tasks_.spawn(sendTest(tasks_.ticket(), channel));
  } else if (name == "findChat") {
    // Neither the search nor the bot switch writes the preferences, so they do not ask for a user
    // id.
    if (state_.findingChats) return true;
    tasks_.spawn(findChat(tasks_.ticket()));
  } else if (name == "useBotForTavrel") {
    // The switch is open only after a search has found the bot's webhook in use elsewhere.
    if (state_.switchingBot || !state_.botConflict) return true;
    tasks_.spawn(useBotForTavrel(tasks_.ticket()));
  } else if (name == "chooseChat") {
    // Changes only the shown record; it is stored with the next save. The revision is raised
    // because the chat id field must now show a value the user did not type.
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
    // Comparing the JSON value itself also refuses non-strings, so the conversion below cannot
    // throw.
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
  // The whole record is written, so an email address or chat id typed but not yet saved is stored
  // along with the switch.
  tasks_.spawn(savePreferences(tasks_.ticket()));
}

Task<void> NotificationSection::store() {
  co_await writeNotificationPreferences(context_.api(), state_.preferences, state_.userId,
                                        state_.organisationId);
}

Task<bool> NotificationSection::ensureNotificationPermission() {
  auto* desktop = context_.desktopServices();
  if (!desktop) co_return false;
  const auto allowed = co_await attempt(desktop->notificationsAllowed());
  // The first operand says whether the question could be asked, the second holds the answer.
  co_return allowed&&* allowed;
}

void NotificationSection::report(StatusMessage message) {
  state_.status = std::move(message);
}

Task<void> NotificationSection::savePreferences(PageTasks::Ticket ticket) {
  state_.status.reset();
  state_.savingPreferences = true;
  publish_();
  const auto saved = co_await attempt(store());
  if (!ticket.current()) co_return;
  // A refusal is not reported: the toast still tells of new insights.
  if (saved && state_.preferences.proactive && state_.preferences.native) {
    co_await ensureNotificationPermission();
    if (!ticket.current()) co_return;
  }
  report(saved ? StatusMessage{StatusMessage::Kind::Ok, "Notification preferences saved."}
               : StatusMessage{StatusMessage::Kind::Error, saved.failureText("Could not save preferences")});
  state_.savingPreferences = false;
  publish_();
}

Task<void> NotificationSection::sendTest(PageTasks::Ticket ticket, std::string channel) {
  state_.status.reset();
  state_.testingChannel = channel;
  publish_();
  // Being non-empty, this body makes storeAndPost add the preferences as `overrides`; the digest
  // passes an empty object and gets none.
  json body{{"channel", channel}};
  const auto answer = co_await attempt(storeAndPost("/notifications/test", std::move(body)));
  if (!ticket.current()) co_return;
  report(answer ? testResultOf(*answer, channel)
                : StatusMessage{StatusMessage::Kind::Error, answer.failureText(testFailureText(channel))});
  state_.testingChannel.reset();
  publish_();
}

Task<json> NotificationSection::storeAndPost(std::string path, json body) {
  // Must finish before the post, because the digest works from the stored record. If storing
  // fails, the exception skips the post and reaches the caller's attempt, which reports it as a
  // failed test or digest.
  co_await store();
  // A test carries the record as it was stored; the digest reads the stored one.
  if (!body.empty()) body["overrides"] = toJson(state_.preferences);
  co_return co_await context_.api().apiPost(std::move(path), std::move(body));
}

Task<void> NotificationSection::findChat(PageTasks::Ticket ticket) {
  state_.status.reset();
  state_.findingChats = true;
  // Withdraws an earlier conflict, so the bot switch is refused until this search finds one again.
  state_.botConflict = false;
  publish_();
  const auto answer = co_await attempt(context_.api().apiGet("/notifications/telegram/chats"));
  if (!ticket.current()) co_return;
  // Two kinds of failure are told apart: the request itself failed, or an answer came back whose
  // `ok` is not true. Only the second can reveal a webhook conflict.
  if (!answer) {
    report({StatusMessage::Kind::Error, answer.failureText("Could not read Telegram chats.")});
  } else if (!answerOk(*answer)) {
    const auto error = answerErrorText(*answer);
    state_.botConflict = mentionsWebhook(error);
    report({StatusMessage::Kind::Error, state_.botConflict
                                            ? "This bot is currently connected to another integration. "
                                              "Use it for Tavrel notifications to continue."
                                        : error.empty() ? "Could not read Telegram chats."
                                                        : error});
  } else {
    takeChats(*answer);
  }
  state_.findingChats = false;
  publish_();
}

void NotificationSection::takeChats(const json& answer) {
  state_.foundChats = telegramChatsOf(answer);
  report(takeFoundChats(state_.foundChats, state_.preferences));
  // takeFoundChats may have replaced the chat id, so the text fields have to be refreshed from the
  // state.
  ++state_.fieldsRevision;
}

Task<void> NotificationSection::useBotForTavrel(PageTasks::Ticket ticket) {
  state_.status.reset();
  state_.switchingBot = true;
  publish_();
  const auto answer =
      co_await attempt(context_.api().apiPost("/notifications/telegram/relink", json::object()));
  if (!ticket.current()) co_return;
  const auto fallback = "Could not switch the Telegram bot to Tavrel.";
  if (!answer) {
    report({StatusMessage::Kind::Error, answer.failureText(fallback)});
  } else if (!answerOk(*answer)) {
    const auto error = answerErrorText(*answer);
    report({StatusMessage::Kind::Error, error.empty() ? fallback : error});
  } else {
    // Cleared only on success, so after a failure the user can try the switch again. The answer's
    // chats are then taken in just as after a search.
    state_.botConflict = false;
    takeChats(*answer);
  }
  state_.switchingBot = false;
  publish_();
}

Task<void> NotificationSection::sendDigest(PageTasks::Ticket ticket) {
  state_.status.reset();
  state_.sendingDigest = true;
  publish_();
  // The empty object keeps `overrides` out of the request.
  const auto answer = co_await attempt(storeAndPost("/notifications/digest", json::object()));
  if (!ticket.current()) co_return;
  report(answer
             ? digestResultOf(*answer)
             : StatusMessage{StatusMessage::Kind::Error, answer.failureText("Could not send the digest.")});
  state_.sendingDigest = false;
  publish_();
}

}  // namespace tavrel
