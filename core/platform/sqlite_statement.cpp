/*
 * Holds one prepared statement from preparation to finalization, and turns a failure to prepare,
 * bind or step into an exception with the connection's message. Values are bound before the first
 * step(), and the column readers apply to the row it last reached. The connection is borrowed and
 * must outlive the statement.
 */
#include "core/platform/sqlite_statement.hpp"

#include <sqlite3.h>

namespace tavrel {
namespace {

[[noreturn]] void fail(sqlite3* db, std::string_view doing) {
  throw SqliteError(doing, db ? sqlite3_errmsg(db) : "out of memory");
}

}  // namespace

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : db_(db) {
  // On failure SQLite leaves `statement_` null, so nothing leaks although a throwing constructor
  // skips the destructor.
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr) != SQLITE_OK)
    fail(db, "prepare");
}

SqliteStatement::~SqliteStatement() {
  sqlite3_finalize(statement_);
}

bool SqliteStatement::step() {
  const int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail(db_, "step");
}

bool SqliteStatement::isNull(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::string SqliteStatement::text(int column) const {
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  // The byte count is asked for after the text, since reading the text may convert the value and
  // change its size. NULL reads as an empty string here; optionalText() keeps the two apart.
  return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
              : std::string();
}

std::optional<std::string> SqliteStatement::optionalText(int column) const {
  if (isNull(column)) return std::nullopt;
  return text(column);
}

std::int64_t SqliteStatement::integer(int column) const {
  return sqlite3_column_int64(statement_, column);
}

void SqliteStatement::bindAt(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so `value` may be gone by the time of step().
  if (sqlite3_bind_text(statement_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) !=
      SQLITE_OK)
    fail(db_, "bind");
}

void SqliteStatement::bindAt(int index, std::int64_t value) {
  if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) fail(db_, "bind");
}

void SqliteStatement::bindAt(int index, const std::optional<std::string>& value) {
  if (value)
    bindAt(index, std::string_view(*value));
  else if (sqlite3_bind_null(statement_, index) != SQLITE_OK)
    fail(db_, "bind");
}

}  // namespace tavrel
