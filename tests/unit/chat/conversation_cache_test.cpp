/*
 * Checks how the state and the open decision of a conversation are kept in local storage and read
 * back. ConversationCache writes one JSON entry per conversation, stamped with the clock's time,
 * under a key made from the conversation's id or under the draft key when there is none. The tests
 * read the storage directly to check keys and layout, and go through the cache to check what a
 * caller sees. Damaged entries and a storage that cannot be opened must both look like an empty
 * cache and not throw.
 */
#include "core/chat/conversation_cache.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/temp_folder.hpp"

namespace tavrel {
namespace {

const json kState = {{"unresolved_questions", {"attachment_usage"}}, {"selected_options", json::object()}};
const json kDecision = {{"question", "What should I do with a.csv?"},
                        {"options", {{{"id", "confirm:cancel"}, {"label", "Cancel"}}}},
                        {"allowFreeText", true}};

// The order of the members matters: the storage lives inside the temporary folder, and the cache
// is built from the storage and the clock. They are destroyed in reverse, so the folder outlasts
// the storage in it.
class ConversationCacheTest : public ::testing::Test {
 protected:
  test::TempFolder temp;
  LocalStorage storage{temp.path() / "tavrel-agent" / "local-storage.db"};
  ManualClock clock;
  ConversationCache cache{storage, clock};

  // A missing key is parsed as "null", so the caller gets a null value and not a parse error.
  json stored(const std::string& key) { return json::parse(storage.get(key).value_or("null")); }
};

TEST_F(ConversationCacheTest, KeysNameTheConversationOrTheDraft) {
  struct Case {
    std::optional<std::string> id;
    std::string key;
  };
  // The id goes into the key unescaped, slashes and all. An empty id counts as no id, so both
  // share the draft's entry.
  for (const auto& c : std::vector<Case>{{"c1", "tavrel:conversation:c1"},
                                         {"a/b?c", "tavrel:conversation:a/b?c"},
                                         {std::nullopt, "tavrel:conversation:draft"},
                                         {"", "tavrel:conversation:draft"}})
    EXPECT_EQ(conversationCacheKey(c.id), c.key);
}

TEST_F(ConversationCacheTest, WritesStateDecisionAndTheTimeAndReadsThemBack) {
  clock.advance(std::chrono::milliseconds(1234));
  cache.writeConversationCache("c1", kState, kDecision);
  // One part is enough for an entry: the draft has no state, and its decision must still come
  // back.
  cache.writeConversationCache(std::nullopt, nullptr, kDecision);

  const auto entry = storage.get("tavrel:conversation:c1").value();
  EXPECT_EQ(entry.find("{\"state\":"), 0u) << entry;  // state, decision, savedAt in that order
  EXPECT_LT(entry.find("\"decision\":"), entry.find("\"savedAt\":"));
  EXPECT_EQ(stored("tavrel:conversation:c1")["savedAt"], clock.nowMs());

  const auto c1 = cache.readConversationCache("c1");
  EXPECT_EQ(c1.state, kState);
  EXPECT_EQ(c1.decision, kDecision);
  const auto draft = cache.readConversationCache(std::nullopt);
  EXPECT_TRUE(draft.state.is_null());
  EXPECT_EQ(draft.decision, kDecision);
  EXPECT_TRUE(cache.readConversationCache("unknown").state.is_null());
}

// Writing nothing is how an entry is deleted, so no entry without content stays behind in the
// storage.
TEST_F(ConversationCacheTest, AWriteWithNeitherStateNorDecisionRemovesTheEntry) {
  cache.writeConversationCache("c1", kState, nullptr);
  cache.writeConversationCache("c1", nullptr, nullptr);
  EXPECT_EQ(storage.get("tavrel:conversation:c1"), std::nullopt);
  // A part that is not a record counts as none.
  cache.writeConversationCache("c2", "text", 5);
  EXPECT_EQ(storage.get("tavrel:conversation:c2"), std::nullopt);
}

// Clearing c1 removes c1 and the draft but leaves c2; clearing without an id removes the draft
// alone.
TEST_F(ConversationCacheTest, ClearingAConversationAlsoClearsTheDraft) {
  struct Case {
    std::optional<std::string> cleared;
    std::vector<std::string> left;
  };
  for (const auto& c : std::vector<Case>{
           {"c1", {"tavrel:conversation:c2"}},
           {std::nullopt, {"tavrel:conversation:c1", "tavrel:conversation:c2"}},
       }) {
    // All three entries are written again for each case, because the case before has removed some
    // of them.
    for (auto id :
         {std::optional<std::string>("c1"), std::optional<std::string>("c2"), std::optional<std::string>()})
      cache.writeConversationCache(id, kState, nullptr);
    cache.clearConversationCache(c.cleared);
    EXPECT_EQ(storage.keysWithPrefix("tavrel:conversation:"), c.left) << c.cleared.value_or("(none)");
  }
}

// An unreadable entry reads as empty, spoils no other entry, and is replaced by the next write.
TEST_F(ConversationCacheTest, UnreadableEntriesReadAsEmpty) {
  cache.writeConversationCache("good", kState, kDecision);
  struct Case {
    std::string value;
    bool hasState;
  };
  // The cases go from text that is no JSON or is cut short, over JSON whose top level is not an
  // object, to an object whose parts have the wrong type. The entry with a proper state and no
  // decision shows that the parts are judged separately. The last one is well-formed, but its
  // 100000 nested lists must still read as empty, so depth alone can make an entry unreadable.
  for (const auto& c : std::vector<Case>{
           {"not json", false},
           {"{\"state\": {\"a\": 1", false},
           {"[1, 2]", false},
           {"null", false},
           {"{\"state\": 5, \"decision\": \"x\"}", false},
           {"{\"state\": {\"approval_state\": \"denied\"}}", true},
           {"\xFF\xFE{}", false},
           // written by an older version that stored what it was given, however deep
           {"{\"state\": {\"a\": " + std::string(100000, '[') + std::string(100000, ']') + "}}", false},
       }) {
    // Written straight to the storage, since the cache itself would not produce such entries.
    storage.set("tavrel:conversation:bad", c.value);
    const auto entry = cache.readConversationCache("bad");
    EXPECT_EQ(entry.state.is_object(), c.hasState) << c.value;
    EXPECT_TRUE(entry.decision.is_null()) << c.value;
  }
  EXPECT_EQ(cache.readConversationCache("good").decision, kDecision);
  cache.writeConversationCache("bad", kState, nullptr);
  EXPECT_EQ(cache.readConversationCache("bad").state, kState);
}

TEST(ConversationCacheUnavailable, BehavesAsAnEmptyCache) {
  test::TempFolder temp;
  // Puts a regular file where the storage needs a folder, so the database below it cannot be
  // created. The stream is a temporary and closes at the end of this statement, before the storage
  // is opened.
  std::ofstream(temp.path() / "file") << "x";
  LocalStorage storage(temp.path() / "file" / "local-storage.db");
  ManualClock clock;
  ConversationCache cache(storage, clock);
  EXPECT_NO_THROW(cache.writeConversationCache("c1", kState, kDecision));
  EXPECT_NO_THROW(cache.clearConversationCache("c1"));
  const auto entry = cache.readConversationCache("c1");
  EXPECT_TRUE(entry.state.is_null());
  EXPECT_TRUE(entry.decision.is_null());
}

}  // namespace
}  // namespace tavrel
