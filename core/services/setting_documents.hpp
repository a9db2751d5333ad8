#pragma once
#include <optional>
#include <string>

#include "core/services/service_client.hpp"

namespace tavrel {

// Options and records kept per user and/or organisation as setting documents of the Tavrel API.
struct SettingsFilter {
  std::optional<std::string> userId;
  std::optional<std::string> organisationId;
  std::optional<std::string> settingKey;
  std::optional<std::string> keyStartsWith;
  int limit = 0;  // 0: no limit sent
};

struct SettingScope {
  std::optional<std::string> userId;
  std::optional<std::string> organisationId;
};

// The matching documents (a JSON array); lenient unless `strict`: any failure gives [].
Task<json> settingsList(ServiceClient& client, SettingsFilter filter, bool strict = false);
// The stored document.
Task<json> settingsUpsert(ServiceClient& client, SettingScope scope, std::string settingKey,
                          json settingValue);
// The document's decoded `setting_value`, or `fallback`; `document` may be null.
json parseSettingValue(const json* document, const json& fallback);
Task<json> getSetting(ServiceClient& client, std::string key, SettingScope scope = {},
                      json fallback = nullptr, bool strict = false);
// Fails with ApiError 400 "A user or organisation id is required" (sending nothing) without a scope.
Task<void> setSetting(ServiceClient& client, std::string key, json value, SettingScope scope);

}  // namespace tavrel
