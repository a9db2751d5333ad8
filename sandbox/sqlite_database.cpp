/*
 * Opens a SQLite connection, prepares it for use and closes it with the object. Failures in
 * opening and in exec are thrown as std::runtime_error with SQLite's own message.
 */
#include "sandbox/sqlite_database.hpp"

#include <sqlite3.h>

#include <stdexcept>

namespace tavrel::sandbox {
SqliteDatabase::SqliteDatabase(const std::filesystem::path& file) {
  if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    // SQLite usually leaves a handle even when opening fails. It holds the message and must still
    // be closed; the destructor won't run after a throwing constructor.
    const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw std::runtime_error("storage: cannot open " + file.string() + ": " + message);
  }
  // Set before the first statement, so that these too wait up to 5 seconds for another
  // connection's lock.
  sqlite3_busy_timeout(db_, 5000);
  exec("PRAGMA journal_mode=WAL");
  exec("PRAGMA synchronous=NORMAL");
  exec("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
}

SqliteDatabase::~SqliteDatabase() {
  sqlite3_close(db_);
}

void SqliteDatabase::exec(const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    // The message belongs to SQLite, so it is copied before being freed.
    const std::string text = message ? message : "unknown error";
    sqlite3_free(message);
    throw std::runtime_error("storage: " + text);
  }
}

std::optional<std::string> SqliteDatabase::meta(std::string_view key) {
  auto statement = prepare("SELECT value FROM meta WHERE key = ?");
  statement.bind(key);
  if (!statement.step()) return std::nullopt;
  return statement.text(0);
}

void SqliteDatabase::setMeta(std::string_view key, std::string_view value) {
  prepare("INSERT INTO meta (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value")
      .bind(key, value)
      .run();
}

}  // namespace tavrel::sandbox
