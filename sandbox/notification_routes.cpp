/*
 * Simulates the delivery of notifications: nothing is sent, and each answer is worked out from the
 * switches in the shared `NotificationChannels`, the request and the user's stored preferences.
 * The control route changes those switches, relinking clears the webhook one, and the digest route
 * adds to the set of days already served. Tests, relinks and digests also leave an audit entry.
 * Delivery problems are reported in the body of a 200 answer; error statuses are kept for requests
 * that are malformed.
 */
#include "sandbox/notification_routes.hpp"

#include "sandbox/api_gate.hpp"
#include "sandbox/appwrite_ids.hpp"
#include "sandbox/control_routes.hpp"
#include "sandbox/time_text.hpp"

namespace tavrel::sandbox {
namespace {

// Telegram's own answer to getUpdates while a webhook is set.
constexpr const char* kWebhookConflict =
    "Conflict: can't use getUpdates method while webhook is active; use deleteWebhook to delete the webhook "
    "first";

Response ok(Json body) {
  return Response::json(http::status::ok, std::move(body));
}

// Files the entry under the first organisation the caller belongs to, or under an empty id when
// there is none.
void record(const SandboxServices& services, AuditLog& audit, const Caller& caller, std::string action,
            std::string resource, bool succeeded, std::string summary) {
  const auto organisations = services.documents.organisationsOf(services.options.databaseId, caller.userId);
  audit.add(AuditEntry{uniqueId(services.clock), caller.userId,
                       organisations.empty() ? std::string() : organisations.front(), std::move(action),
                       std::move(resource), succeeded ? "completed" : "failed", std::move(summary),
                       services.clock.nowMs()});
}

// Returns a shared null value when the object or the field is missing, so lookups can be nested
// without checks between them. The result otherwise points into `object`, which must outlive it.
const Json& member(const Json& object, const char* name) {
  static const Json absent;
  if (!object.is_object()) return absent;
  const auto it = object.find(name);
  return it == object.end() ? absent : *it;
}

// Lets a chat id be given as a number or as text: 424242 and "424242" both become "424242". Other
// types become empty, which reads as not set.
std::string textForm(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number()) return value.dump();
  return {};
}

bool knownChat(const NotificationChannels& channels, const std::string& chatId) {
  for (const auto& chat : channels.chats)
    if (textForm(member(chat, "id")) == chatId) return true;
  return false;
}

// The user's stored notification preferences (null when none).
Json storedPreferences(const SandboxServices& services, const Caller& caller) {
  const auto documents =
      services.settings.list(SettingsFilter{.userId = caller.userId, .key = "notification_preferences"});
  // The preferences are stored as JSON text inside the setting, so they need parsing; if several
  // documents match, the first one counts.
  return documents.empty() ? Json() : parseBody(documents.front().valueText);
}

Response channelStatus(const NotificationChannels& channels) {
  Json status{{"email", channels.email}, {"telegram", channels.telegram}};
  // The bot's name is left out while Telegram is off.
  if (channels.telegram) status["telegramBot"] = channels.telegramBot;
  return ok(Json{{"channels", std::move(status)}});
}

Response sendTest(const SandboxServices& services, const NotificationChannels& channels, AuditLog& audit,
                  const Request& request, const Caller& caller) {
  const auto body = parseBody(request.body());
  const auto channel = textForm(member(body, "channel"));
  // Refused before anything is recorded, so an unknown channel leaves no audit entry.
  if (channel != "email" && channel != "telegram")
    return apiError(http::status::bad_request, "channel must be \"email\" or \"telegram\"",
                    "invalid_channel");
  // The test is judged by the values in the request, not by the stored preferences, so a user can
  // try settings before saving them.
  const auto& overrides = member(body, "overrides");
  std::string error;
  // An absent `enabled` reads as null, which differs from true, so it counts as not enabled.
  if (channel == "email") {
    if (!channels.email)
      error = "SMTP is not configured on the API server.";
    else if (member(member(overrides, "email"), "enabled") != true)
      error = "Email notifications are not enabled.";
  } else {
    const auto chatId = textForm(member(member(overrides, "telegram"), "chatId"));
    // The first problem found is the one reported: server configuration, then a missing chat id,
    // then an unknown one. Testing for empty before the lookup keeps an unset id from matching a
    // chat that has no usable id.
    if (!channels.telegram)
      error = "The bot token is not configured on the API server.";
    else if (chatId.empty())
      error = "No Telegram chat ID is set.";
    else if (!knownChat(channels, chatId))
      error = "Telegram answered: chat not found";
  }
  // Failed tests are recorded too, with the error text as the summary.
  record(services, audit, caller, "notification.test", channel, error.empty(),
         error.empty() ? "Sent a test " + channel + " notification" : error);
  if (!error.empty()) return ok(Json{{"ok", false}, {"error", error}});
  return ok(Json{{"ok", true}});
}

Response findChats(const NotificationChannels& channels) {
  if (!channels.telegram)
    return ok(Json{{"ok", false}, {"error", "The bot token is not configured on the API server."}});
  // The chat list stays refused until `relink` or the control route clears the webhook switch.
  if (channels.webhook) return ok(Json{{"ok", false}, {"error", kWebhookConflict}});
  return ok(Json{{"ok", true}, {"chats", channels.chats}});
}

Response relink(const SandboxServices& services, NotificationChannels& channels, AuditLog& audit,
                const Caller& caller) {
  if (!channels.telegram)
    return ok(Json{{"ok", false}, {"error", "The bot token is not configured on the API server."}});
  // From here on `findChats` answers with the list instead of the conflict.
  channels.webhook = false;
  record(services, audit, caller, "telegram.relink", "notification bot", true,
         "Removed the other integration's webhook");
  return ok(Json{{"ok", true}, {"chats", channels.chats}});
}

// Sends today's digest once per user and day to every enabled channel.
Response sendDigest(const SandboxServices& services, NotificationChannels& channels, AuditLog& audit,
                    const Caller& caller) {
  const auto preferences = storedPreferences(services, caller);
  Json errors = Json::array();
  int sent = 0;
  // The first ten characters of the ISO time are the UTC day, giving a key such as "2024-05-01
  // user1". A new day or another user makes a new key, so nothing has to be reset at midnight.
  const auto today = isoUtcDate(services.clock.nowMs()).substr(0, 10) + " " + caller.userId;
  // Taken once before the channels are looked at, so both see the same answer. Configuration
  // errors are still reported on a repeated call; only the count stays at 0.
  const bool unsent = !channels.digestsSent.contains(today);
  if (member(member(preferences, "email"), "enabled") == true) {
    if (!channels.email)
      errors.push_back("Email: SMTP is not configured on the API server.");
    else if (unsent)
      ++sent;
  }
  if (member(member(preferences, "telegram"), "enabled") == true) {
    const auto chatId = textForm(member(member(preferences, "telegram"), "chatId"));
    if (!channels.telegram)
      errors.push_back("Telegram: the bot token is not configured on the API server.");
    else if (!knownChat(channels, chatId))
      errors.push_back("Telegram: chat not found");
    else if (unsent)
      ++sent;
  }
  // The day is marked only when something was sent, so a digest that failed on every channel can
  // be tried again the same day. If email works and the Telegram chat is unknown, `sent` is 1 with
  // one error and the day is marked; a second call gives 0 and the same error.
  if (sent > 0) channels.digestsSent.insert(today);
  // One error marks the whole entry as failed, even if another channel was served.
  record(services, audit, caller, "notification.digest", "insights", errors.empty(),
         "Sent the digest to " + std::to_string(sent) + " channel(s)");
  return ok(Json{{"sent", sent}, {"errors", std::move(errors)}});
}

// Changes just the fields that are present with the right type; others keep their value. With
// {"email": false, "webhook": "yes"} email goes off and the webhook switch stays as it was.
Response configure(NotificationChannels& channels, const Request& request) {
  const auto body = parseBody(request.body());
  if (!body.is_object())
    return Response::json(http::status::bad_request, Json{{"error", "The body must be an object"}});
  if (const auto& value = member(body, "email"); value.is_boolean()) channels.email = value.get<bool>();
  if (const auto& value = member(body, "telegram"); value.is_boolean()) channels.telegram = value.get<bool>();
  if (const auto& value = member(body, "telegramBot"); value.is_string())
    channels.telegramBot = value.get<std::string>();
  if (const auto& value = member(body, "webhook"); value.is_boolean()) channels.webhook = value.get<bool>();
  // Replaces the whole list; the new chats are not merged with the old.
  if (const auto& value = member(body, "chats"); value.is_array()) channels.chats = value;
  if (member(body, "forgetDigests") == true) channels.digestsSent.clear();
  return ok(Json{{"ok", true}});
}

}  // namespace

void addNotificationRoutes(Router& router, const SandboxServices& services, NotificationChannels& channels,
                           AuditLog& audit) {
  // `route` itself is used only during this call, but the handlers passed to it keep references to
  // the services, channels and audit log, which must therefore outlive the router.
  const auto route = [&](http::verb method, const char* path, ApiHandler handler) {
    router.add(method, path, apiRoute(services, std::move(handler)));
  };
  route(http::verb::get, "/api/notifications",
        [&channels](Request&, const Caller&) { return channelStatus(channels); });
  route(http::verb::post, "/api/notifications/test", [&](Request& request, const Caller& caller) {
    return sendTest(services, channels, audit, request, caller);
  });
  route(http::verb::get, "/api/notifications/telegram/chats",
        [&channels](Request&, const Caller&) { return findChats(channels); });
  route(http::verb::post, "/api/notifications/telegram/relink",
        [&](Request&, const Caller& caller) { return relink(services, channels, audit, caller); });
  route(http::verb::post, "/api/notifications/digest",
        [&](Request&, const Caller& caller) { return sendDigest(services, channels, audit, caller); });
  // Added without `apiRoute`, so this handler gets no `Caller` and writes no audit entry.
  router.add(http::verb::post, std::string(kControlPrefix) + "notifications",
             [&channels](Request& request) -> Task<Response> { co_return configure(channels, request); });
}

}  // namespace tavrel::sandbox
