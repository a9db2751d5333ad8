#pragma once
// A thin RAII layer over SQLite: one connection in WAL mode, statements with bound parameters
// only (outside text never becomes SQL).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

struct sqlite3;
struct sqlite3_stmt;

namespace tavrel::sandbox {

class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, std::string_view sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // Binds the values to parameters 1, 2, … in order.
  template <typename... Values>
  SqliteStatement& bind(const Values&... values) {
    int index = 0;
    (bindAt(++index, values), ...);
    return *this;
  }
  // Moves to the next row; false when there is none (or the statement is done).
  bool step();
  // Runs a statement that returns no rows.
  void run() {
    while (step()) {
    }
  }

  bool isNull(int column) const;
  std::string text(int column) const;
  std::optional<std::string> optionalText(int column) const;
  std::int64_t integer(int column) const;

 private:
  void bindAt(int index, std::string_view value);
  void bindAt(int index, const std::string& value) { bindAt(index, std::string_view(value)); }
  void bindAt(int index, const char* value) { bindAt(index, std::string_view(value)); }
  void bindAt(int index, std::int64_t value);
  void bindAt(int index, int value) { bindAt(index, static_cast<std::int64_t>(value)); }
  void bindAt(int index, const std::optional<std::string>& value);

  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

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
