#pragma once
// Setting documents of the Tavrel API: one JSON value per setting key and scope (a user, an
// organisation, or both).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/clock.hpp"
#include "sandbox/sqlite_database.hpp"

namespace tavrel::sandbox {

struct SettingScope {
  std::optional<std::string> userId;
  std::optional<std::string> organisationId;
};

struct SettingDocument {
  std::string id;
  SettingScope scope;
  std::string key;
  std::string valueText;  // JSON text
  std::int64_t createdMs = 0;
  std::int64_t updatedMs = 0;
};

struct SettingsFilter {
  std::optional<std::string> userId;
  std::optional<std::string> organisationId;
  std::optional<std::string> key;
  std::optional<std::string> keyPrefix;
};

class SettingsStore {
 public:
  SettingsStore(SqliteDatabase& db, const Clock& clock);

  // The documents matching every given filter, most recently updated first.
  std::vector<SettingDocument> list(const SettingsFilter& filter) const;
  // Replaces the value of the document of (key, scope), or creates it.
  SettingDocument upsert(const SettingScope& scope, const std::string& key, const std::string& valueText);

 private:
  SqliteDatabase& db_;
  const Clock& clock_;
};

}  // namespace tavrel::sandbox
