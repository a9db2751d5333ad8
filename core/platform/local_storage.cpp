/*
 * Opens a key-value table in the constructor, which records an SQLite or folder failure as text
 * instead of throwing it. Later operations fetch the handle through database(), which throws that
 * text if opening failed, and run their SQL through query(), which turns statement errors into the
 * store's own type. The handle reaches db_ only after the schema has run, so a non-null db_ means
 * the table is there.
 */
#include "core/platform/local_storage.hpp"

#include <sqlite3.h>

#include <cstdlib>

#include "core/platform/sqlite_statement.hpp"

namespace tavrel {
namespace {

namespace fs = std::filesystem;

constexpr int kBusyTimeoutMs = 1000;  // another instance of the app may hold the write lock briefly

std::string failureOf(sqlite3* db, std::string_view doing) {
  // SQLite leaves the handle null when it cannot allocate one, so there is no message to ask for.
  return std::string(doing) + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
}

// Runs `work` on a statement of the store, its failures as the store's own.
template <typename Work>
auto query(sqlite3* db, std::string_view sql, Work&& work) {
  try {
    // The statement is finalized when this call ends, so `work` must return values of its own,
    // never pointers into a row.
    SqliteStatement statement(db, sql);
    return work(statement);
  } catch (const SqliteError& e) {
    throw LocalStorageError("Local storage query failed: " + e.reason());
  }
}

// Creates the folder of `file`, private to the user, when it is missing.
void prepareFolder(const fs::path& file) {
  const auto folder = file.parent_path();
  if (folder.empty()) return;
  // True only when a folder was created, so one that already exists keeps its permissions.
  if (fs::create_directories(folder))
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
}

}  // namespace

fs::path defaultLocalStoragePath() {
  fs::path base;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && fs::path(data).is_absolute())
    base = data;
  else if (const char* home = std::getenv("HOME"); home && *home)
    base = fs::path(home) / ".local" / "share";
  else
    base = fs::temp_directory_path();
  return base / "tavrel-agent" / "local-storage.db";
}

LocalStorage::LocalStorage(const fs::path& file) {
  const bool inMemory = file == ":memory:";
  if (!inMemory) {
    try {
      prepareFolder(file);
    } catch (const fs::filesystem_error& e) {
      openFailure_ = std::string("Local storage folder unavailable: ") + e.what();
      return;
    }
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    // A failed open usually still yields a handle: its message has to be read before the close,
    // and the close is needed to free it.
    openFailure_ = failureOf(db, "Local storage could not be opened");
    sqlite3_close(db);
    return;
  }
  // Set before the schema runs, because switching to WAL and creating the table may already meet
  // another instance's lock.
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // A file that is not a database fails here and is left as it is.
  const char* schema =
      "PRAGMA journal_mode=WAL;"
      "CREATE TABLE IF NOT EXISTS entries (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);";
  if (sqlite3_exec(db, schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
    openFailure_ = failureOf(db, "Local storage could not be opened");
    sqlite3_close(db);
    return;
  }
  db_ = db;
}

LocalStorage::~LocalStorage() {
  // Closing a null handle does nothing, so a store that never opened needs no check.
  sqlite3_close(db_);
}

sqlite3* LocalStorage::database() const {
  if (!db_) throw LocalStorageError(openFailure_);
  return db_;
}

std::optional<std::string> LocalStorage::get(std::string_view key) const {
  return query(database(), "SELECT value FROM entries WHERE key = ?1", [&](SqliteStatement& statement) {
    statement.bind(key);
    return statement.step() ? std::optional(statement.text(0)) : std::nullopt;
  });
}

void LocalStorage::set(std::string_view key, std::string_view value) {
  // The upsert lets one statement serve new and existing keys, with no gap between a lookup and a
  // write.
  query(database(),
        "INSERT INTO entries (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = "
        "excluded.value",
        [&](SqliteStatement& statement) { statement.bind(key, value).run(); });
}

void LocalStorage::remove(std::string_view key) {
  query(database(), "DELETE FROM entries WHERE key = ?1",
        [&](SqliteStatement& statement) { statement.bind(key).run(); });
}

std::vector<std::string> LocalStorage::keysWithPrefix(std::string_view prefix) const {
  // Compares the prefix literally, where LIKE would treat "%" and "_" as wildcards and ignore
  // ASCII case: "a_" finds "a_1" but not "ab1".
  return query(database(), "SELECT key FROM entries WHERE substr(key, 1, length(?1)) = ?1 ORDER BY key",
               [&](SqliteStatement& statement) {
                 statement.bind(prefix);
                 std::vector<std::string> keys;
                 while (statement.step()) keys.push_back(statement.text(0));
                 return keys;
               });
}

}  // namespace tavrel
