#include "core/platform/local_storage.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/temp_folder.hpp"

namespace tavrel {
namespace {

namespace fs = std::filesystem;

TEST(LocalStorage, KeepsValuesAcrossReopeningInAPrivateFolder) {
  test::TempFolder temp;
  const auto file = temp.path() / "data" / "tavrel-agent" / "local-storage.db";
  {
    LocalStorage storage(file);
    ASSERT_TRUE(storage.available());
    storage.set("k", "first");
    storage.set("k", "second");
    storage.set("gone", "x");
    storage.remove("gone");
    storage.remove("never there");
  }
  LocalStorage reopened(file);
  EXPECT_EQ(reopened.get("k"), "second");
  EXPECT_EQ(reopened.get("gone"), std::nullopt);
  EXPECT_EQ(fs::status(file.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(LocalStorage, KeysAndValuesAreDataNotSql) {
  LocalStorage storage(":memory:");
  const std::string hostile = "x'); DROP TABLE entries; --";
  const std::string withNul("a\0b", 3);
  for (const auto& text : {hostile, withNul, std::string("é 日本 \xF0\x9F\x98\x80"), std::string()}) {
    storage.set(text, text);
    EXPECT_EQ(storage.get(text), text);
  }
  EXPECT_EQ(storage.get("x"), std::nullopt);
}

TEST(LocalStorage, KeysWithPrefixMatchTheLiteralPrefixOnly) {
  LocalStorage storage(":memory:");
  for (auto key : {"seen:org1", "seen:org2", "seen_x", "seenZ", "read:org1", "se", "%seen:", "seen:"})
    storage.set(key, "1");
  struct Case {
    std::string prefix;
    std::vector<std::string> want;
  };
  for (const auto& c : std::vector<Case>{
           {"seen:", {"seen:", "seen:org1", "seen:org2"}},
           {"seen_", {"seen_x"}},  // "_" and "%" are not wildcards
           {"%", {"%seen:"}},
           {"nothing", {}},
           {"", {"%seen:", "read:org1", "se", "seen:", "seen:org1", "seen:org2", "seenZ", "seen_x"}},
       })
    EXPECT_EQ(storage.keysWithPrefix(c.prefix), c.want) << c.prefix;
}

// What cannot be opened stays unavailable, and a file that is not a database is left as it was.
TEST(LocalStorage, StorageThatCannotBeOpenedFailsEveryOperation) {
  test::TempFolder temp;
  const auto blocker = temp.path() / "file";
  std::ofstream(blocker) << "not a folder";
  const auto garbage = temp.path() / "garbage.db";
  const std::string garbageBytes(4096, 'Z');
  std::ofstream(garbage, std::ios::binary) << garbageBytes;

  for (const auto& file : {blocker / "tavrel-agent" / "local-storage.db", garbage}) {
    LocalStorage storage(file);
    EXPECT_FALSE(storage.available()) << file;
    EXPECT_THROW(storage.get("k"), LocalStorageError);
    EXPECT_THROW(storage.set("k", "v"), LocalStorageError);
    EXPECT_THROW(storage.remove("k"), LocalStorageError);
    EXPECT_THROW(storage.keysWithPrefix("k"), LocalStorageError);
  }
  std::ifstream in(garbage, std::ios::binary);
  std::stringstream kept;
  kept << in.rdbuf();
  EXPECT_EQ(kept.str(), garbageBytes);
}

TEST(LocalStorage, DefaultPathFollowsXdgDataHome) {
  struct Case {
    const char* dataHome;  // null: unset
    const char* home;
    fs::path want;
  };
  const char* savedData = std::getenv("XDG_DATA_HOME");
  const char* savedHome = std::getenv("HOME");
  const std::string data = savedData ? savedData : "", home = savedHome ? savedHome : "";
  for (const auto& c : std::vector<Case>{
           {"/xdg/data", "/home/u", "/xdg/data/tavrel-agent/local-storage.db"},
           {nullptr, "/home/u", "/home/u/.local/share/tavrel-agent/local-storage.db"},
           {"relative/path", "/home/u", "/home/u/.local/share/tavrel-agent/local-storage.db"},
       }) {
    if (c.dataHome)
      setenv("XDG_DATA_HOME", c.dataHome, 1);
    else
      unsetenv("XDG_DATA_HOME");
    setenv("HOME", c.home, 1);
    EXPECT_EQ(defaultLocalStoragePath(), c.want) << (c.dataHome ? c.dataHome : "(unset)");
  }
  savedData ? setenv("XDG_DATA_HOME", data.c_str(), 1) : unsetenv("XDG_DATA_HOME");
  savedHome ? setenv("HOME", home.c_str(), 1) : unsetenv("HOME");
}

}  // namespace
}  // namespace tavrel
