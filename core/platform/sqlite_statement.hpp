#pragma once
// One prepared SQLite statement, with bound parameters only (outside text never becomes SQL);
// the core's local storage and the sandbox's stores both use it.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace tavrel {

// A statement could not be prepared, bound or stepped.
class SqliteError : public std::runtime_error {
 public:
  SqliteError(std::string_view doing, std::string reason)
      : std::runtime_error("storage: " + std::string(doing) + ": " + reason), reason_(std::move(reason)) {}
  // SQLite's own words.
  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};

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

}  // namespace tavrel
