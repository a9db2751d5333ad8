#pragma once
#include <optional>
#include <string>

#include "core/services/service_client.hpp"

namespace tavrel {

// How the user hears about new insights: the setting document "notification_preferences".
struct NotificationPreferences {
  bool proactive = true;               // announce new insights in the background
  bool native = true;                  // desktop notifications beside the in-window toast
  std::string minSeverity = "medium";  // "high", "medium" or "low"
  struct Email {
    bool enabled = false;
    std::string address;
    bool operator==(const Email&) const = default;
  } email;
  struct Telegram {
    bool enabled = false;
    std::string chatId;
    bool operator==(const Telegram&) const = default;
  } telegram;

  bool operator==(const NotificationPreferences&) const = default;
};

// The record a stored value stands for: missing members take their defaults, members outside
// the record are dropped.
NotificationPreferences normaliseNotificationPreferences(const json& stored);
json toJson(const NotificationPreferences& preferences);

// The user's record (with the organisation's scope when there is one); no document or any
// failure gives the defaults.
Task<NotificationPreferences> readNotificationPreferences(ServiceClient& api, std::string userId,
                                                          std::optional<std::string> organisationId);
// Writes the whole record to the same setting and scope; failures are raised as ApiError.
Task<void> writeNotificationPreferences(ServiceClient& api, NotificationPreferences preferences,
                                        std::string userId, std::optional<std::string> organisationId);

}  // namespace tavrel
