#pragma once
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace tavrel {

// The store could not be opened, read or written (missing folder, not a database, disk full).
class LocalStorageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// $XDG_DATA_HOME/tavrel-agent/local-storage.db, or ~/.local/share/… when XDG_DATA_HOME is unset
// or not absolute.
std::filesystem::path defaultLocalStoragePath();

// The core's local storage of small strings by key: one SQLite file in WAL mode, kept across
// launches. Keys and values are bound as parameters, never written into SQL. A store that cannot
// be opened stays unavailable: each operation on it throws LocalStorageError, as do failed
// reads and writes, so that callers decide which failures they may ignore.
class LocalStorage {
 public:
  // `file` is a path (its folder is created, private to the user) or ":memory:".
  explicit LocalStorage(const std::filesystem::path& file);
  ~LocalStorage();
  LocalStorage(const LocalStorage&) = delete;
  LocalStorage& operator=(const LocalStorage&) = delete;

  bool available() const { return db_ != nullptr; }

  std::optional<std::string> get(std::string_view key) const;
  void set(std::string_view key, std::string_view value);
  void remove(std::string_view key);
  // In key order.
  std::vector<std::string> keysWithPrefix(std::string_view prefix) const;

 private:
  sqlite3* database() const;

  sqlite3* db_ = nullptr;
  std::string openFailure_;
};

}  // namespace tavrel
