/*
 * Keeps setting documents in one SQLite table and answers filtered queries over it. The
 * constructor creates the table and its unique index, so both queries can run on a new database.
 * They share one column list and one row reader. A write looks for the row of its key and scope
 * and then updates or inserts it, all in one transaction.
 */
#include "sandbox/settings_store.hpp"

#include "sandbox/appwrite_ids.hpp"

namespace tavrel::sandbox {
namespace {

constexpr std::string_view kColumns =
    "SELECT id, user_id, organisation_id, setting_key, setting_value, created_at, updated_at FROM settings ";

// The numbers are positions in kColumns, counted from 0, so a change to that list must be made
// here too.
SettingDocument readSetting(const SqliteStatement& row) {
  return SettingDocument{row.text(0),    {row.optionalText(1), row.optionalText(2)},
                         row.text(3),    row.text(4),
                         row.integer(5), row.integer(6)};
}

}  // namespace

SettingsStore::SettingsStore(SqliteDatabase& db, const Clock& clock) : db_(db), clock_(clock) {
  // A missing part of the scope is NULL; the index treats it as one value so that each
  // (key, scope) has exactly one document.
  db_.exec(
      "CREATE TABLE IF NOT EXISTS settings (seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL UNIQUE, "
      "user_id TEXT, organisation_id TEXT, setting_key TEXT NOT NULL, setting_value TEXT NOT NULL, "
      "created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL);"
      "CREATE UNIQUE INDEX IF NOT EXISTS settings_by_scope ON settings "
      "(setting_key, ifnull(user_id, char(0)), ifnull(organisation_id, char(0)));");
}

// The prefix is compared with substr rather than LIKE, so "%" and "_" in it stand for themselves:
// "ui_" takes the first 3 characters of each key and matches "ui_theme" but not "uix". Rows
// updated in the same millisecond are ordered by seq, the later inserted first.
std::vector<SettingDocument> SettingsStore::list(const SettingsFilter& filter) const {
  // Each filter is bound as a value; an unbound (NULL) one matches everything.
  auto statement =
      db_.prepare(std::string(kColumns) +
                  "WHERE (?1 IS NULL OR user_id = ?1) AND (?2 IS NULL OR organisation_id = ?2) AND "
                  "(?3 IS NULL OR setting_key = ?3) AND "
                  "(?4 IS NULL OR substr(setting_key, 1, length(?4)) = ?4) "
                  "ORDER BY updated_at DESC, seq DESC");
  statement.bind(filter.userId, filter.organisationId, filter.key, filter.keyPrefix);
  std::vector<SettingDocument> documents;
  while (statement.step()) documents.push_back(readSetting(statement));
  return documents;
}

SettingDocument SettingsStore::upsert(const SettingScope& scope, const std::string& key,
                                      const std::string& valueText) {
  const auto now = clock_.nowMs();
  // BEGIN IMMEDIATE takes the write lock before the lookup, so no other connection can insert the
  // same key and scope between the SELECT and the INSERT.
  return db_.transaction([&] {
    // IS matches NULL with NULL. With "=", a scope lacking a user or organisation would never be
    // found, and the INSERT would then break the unique index.
    auto existing = db_.prepare(std::string(kColumns) +
                                "WHERE setting_key = ? AND user_id IS ? AND organisation_id IS ?");
    existing.bind(key, scope.userId, scope.organisationId);
    if (existing.step()) {
      // The id and creation time stay those of the first write.
      auto document = readSetting(existing);
      document.valueText = valueText;
      document.updatedMs = now;
      db_.prepare("UPDATE settings SET setting_value = ?, updated_at = ? WHERE id = ?")
          .bind(valueText, now, document.id)
          .run();
      return document;
    }
    SettingDocument document{uniqueId(clock_), scope, key, valueText, now, now};
    db_.prepare(
           "INSERT INTO settings (id, user_id, organisation_id, setting_key, setting_value, created_at, "
           "updated_at) "
           "VALUES (?, ?, ?, ?, ?, ?, ?)")
        .bind(document.id, scope.userId, scope.organisationId, key, valueText, now, now)
        .run();
    return document;
  });
}

}  // namespace tavrel::sandbox
