#pragma once
// A thin RAII layer over SQLite: one connection in WAL mode, statements with bound parameters
// only (core/platform/sqlite_statement).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/platform/sqlite_statement.hpp"

struct sqlite3;

namespace tavrel::sandbox {

class SqliteDatabase {
 public:
  explicit SqliteDatabase(const std::filesystem::path& file);
  ~SqliteDatabase();
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  // Runs fixed SQL without parameters (schema statements).
  void exec(const std::string& sql);
  SqliteStatement prepare(std::string_view sql) { return SqliteStatement(db_, sql); }

  // Runs `work` in one transaction, rolled back when it throws.
  template <typename Work>
  auto transaction(Work&& work) {
    exec("BEGIN IMMEDIATE");
    try {
      if constexpr (std::is_void_v<decltype(work())>) {
        work();
        exec("COMMIT");
      } else {
        auto result = work();
        exec("COMMIT");
        return result;
      }
    } catch (...) {
      exec("ROLLBACK");
      throw;
    }
  }

  // A value of the small key/value table the subsystems keep their own settings in.
  std::optional<std::string> meta(std::string_view key);
  void setMeta(std::string_view key, std::string_view value);

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace tavrel::sandbox
