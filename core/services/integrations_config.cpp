/*
 * Reads and replaces a user's integrations list, which is stored as one setting. Both public
 * readers share readConfig and differ only in its mode: Lenient moves on past what it cannot use,
 * ForUpdate stops with an exception. A writer calls readIntegrationsConfigForUpdate, changes the
 * list and hands all of it to writeIntegrationsConfig, because entries left out are gone after the
 * write.
 */
#include "core/services/integrations_config.hpp"

#include <array>

#include "core/services/setting_documents.hpp"

namespace tavrel {
namespace {

enum class ReadMode { Lenient, ForUpdate };

// The record marks a missing organisation by an empty string, while filters and scopes mark it by
// an absent value.
std::optional<std::string> present(const std::string& value) {
  if (value.empty()) return std::nullopt;
  return value;
}

Task<std::vector<IntegrationEntry>> readConfig(ServiceClient& client, WorkspaceRecord account,
                                               ReadMode mode) {
  const bool strict = mode == ReadMode::ForUpdate;
  // First with the organisation (left out when there is none), then by user alone.
  const std::array<std::optional<std::string>, 2> scopes{present(account.organisationId), std::nullopt};
  for (const auto& scope : scopes) {
    SettingsFilter filter{.userId = account.userId,
                          .organisationId = scope,
                          .settingKey = std::string(kIntegrationsConfigKey),
                          .limit = 1};
    auto documents = co_await settingsList(client, std::move(filter), strict);
    if (documents.empty()) continue;
    // This fallback is no array, so if it comes back the check below treats the stored value as
    // unreadable.
    const json unreadable(json::value_t::discarded);
    auto value = parseSettingValue(&documents.front(), unreadable);
    if (value.is_array()) co_return std::vector<IntegrationEntry>(value.begin(), value.end());
    // Thrown at the first unreadable document: going on to the user's own scope could return
    // another list, which the writer would then save over this one.
    if (strict) throw IntegrationsConfigUnreadable();
  }
  co_return std::vector<IntegrationEntry>{};
}

}  // namespace

Task<std::vector<IntegrationEntry>> readIntegrationsConfig(ServiceClient& client, WorkspaceRecord account) {
  return readConfig(client, std::move(account), ReadMode::Lenient);
}

Task<std::vector<IntegrationEntry>> readIntegrationsConfigForUpdate(ServiceClient& client,
                                                                    WorkspaceRecord account) {
  return readConfig(client, std::move(account), ReadMode::ForUpdate);
}

Task<void> writeIntegrationsConfig(ServiceClient& client, WorkspaceRecord account,
                                   std::vector<IntegrationEntry> entries) {
  // Starting from an array makes an empty list store as [], which readConfig accepts as a list; a
  // default json would be null.
  json list = json::array();
  for (auto& entry : entries) list.push_back(json(std::move(entry)));
  SettingScope scope{.userId = account.userId, .organisationId = present(account.organisationId)};
  co_await setSetting(client, kIntegrationsConfigKey, std::move(list), std::move(scope));
}

}  // namespace tavrel
