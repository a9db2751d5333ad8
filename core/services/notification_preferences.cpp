/*
 * Converts notification preferences between the stored JSON and the typed record, and reads and
 * writes them as one setting. Reading passes whatever is stored through
 * normaliseNotificationPreferences, so callers get a complete record. Writing goes through toJson
 * and stores the record as given, without normalising it.
 */
#include "core/services/notification_preferences.hpp"

#include "core/base/white_space.hpp"
#include "core/services/setting_documents.hpp"

namespace tavrel {
namespace {

constexpr const char* kSettingKey = "notification_preferences";

// Gives a reference into `object`, or to a shared null when the member is missing. Lookups can
// therefore be chained through a missing "email" or "telegram", but `object` must outlive the
// result.
const json& member(const json& object, const char* name) {
  static const json absent;
  if (!object.is_object()) return absent;
  const auto found = object.find(name);
  return found == object.end() ? absent : *found;
}

// A member's text form: numbers as the server wrote them (a chat id may be either).
std::string textForm(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number()) return value.dump();
  return {};
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string lowerCased(std::string text) {
  for (auto& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

NotificationPreferences normaliseNotificationPreferences(const json& stored) {
  NotificationPreferences preferences;
  if (!stored.is_object()) return preferences;
  // On unless the stored value is exactly false: a missing member, null or the string "false"
  // leaves it on. The email and telegram switches work the other way and need exactly true.
  preferences.proactive = member(stored, "proactive") != false;
  preferences.native = member(stored, "native") != false;
  const auto severity = lowerCased(textForm(member(stored, "minSeverity")));
  // "HIGH" gives "high"; a missing, numeric or unknown severity gives "medium".
  preferences.minSeverity = severity == "high" || severity == "low" ? severity : "medium";
  const auto& email = member(stored, "email");
  // Either member turns email on, so {"email": {"enabled": false}, "emailDigest": true} gives
  // enabled. toJson writes only email.enabled.
  preferences.email.enabled = member(email, "enabled") == true || member(stored, "emailDigest") == true;
  preferences.email.address = std::string(trimWhiteSpace(textForm(member(email, "address"))));
  const auto& telegram = member(stored, "telegram");
  preferences.telegram.enabled = member(telegram, "enabled") == true;
  preferences.telegram.chatId = std::string(trimWhiteSpace(textForm(member(telegram, "chatId"))));
  return preferences;
}

// Uses the member names the normaliser reads, so a record with a known severity and trimmed
// strings survives the round trip unchanged.
json toJson(const NotificationPreferences& preferences) {
  return {{"proactive", preferences.proactive},
          {"native", preferences.native},
          {"minSeverity", preferences.minSeverity},
          {"email", {{"enabled", preferences.email.enabled}, {"address", preferences.email.address}}},
          {"telegram", {{"enabled", preferences.telegram.enabled}, {"chatId", preferences.telegram.chatId}}}};
}

Task<NotificationPreferences> readNotificationPreferences(ServiceClient& api, std::string userId,
                                                          std::optional<std::string> organisationId) {
  // Lenient: no document, or any failure, reads as null, which normalises to the defaults.
  SettingScope scope{std::move(userId), std::move(organisationId)};
  const auto stored = co_await getSetting(api, kSettingKey, std::move(scope));
  co_return normaliseNotificationPreferences(stored);
}

Task<void> writeNotificationPreferences(ServiceClient& api, NotificationPreferences preferences,
                                        std::string userId, std::optional<std::string> organisationId) {
  SettingScope scope{std::move(userId), std::move(organisationId)};
  co_await setSetting(api, kSettingKey, toJson(preferences), std::move(scope));
}

}  // namespace tavrel
