/*
 * Drives a HistoryPage with intents against the sandbox server and checks two outcomes: what the
 * page publishes in the page.history slice and how many requests the sandbox counted per path. A
 * test seeds conversations or scripts replies, builds the page, which starts loading at once, and
 * calls settle() before it looks at rows. Intents update the slice synchronously where a test
 * reads it straight away, while replies arrive only as the io loop runs. The page is built on the
 * fixture's harness, so it has to be gone before TearDown drops that harness.
 */
#include "core/pages/history/history_page.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "core/base/relative_time.hpp"
#include "tests/integration/core_fixture.hpp"
#include "tests/integration/page_harness.hpp"

namespace tavrel::test {
namespace {

constexpr const char* kListPath = "/api/ai/chat/conversations";

struct HistoryPageTest : CoreFixture {
  void SetUp() override {
    CoreFixture::SetUp();
    signIn(*app);
    harness = std::make_unique<PageHarness>(*app, false);
  }
  // A page is a local of the test body and so is already destroyed here. The harness goes next,
  // and running io afterwards lets handlers that were still queued finish before the fixture's own
  // members are destroyed.
  void TearDown() override {
    harness.reset();
    runReady(io);
  }
  json shown() const { return view().listedSlice("page.history"); }
  // Works only because a load sets loading to true before the intent or constructor returns;
  // otherwise the state left by the previous load would satisfy the condition at once. A timeout
  // fails the test but, as with any fatal assertion in a helper, returns from this function alone,
  // so the caller's next lines still run.
  void settle() {
    ASSERT_TRUE(runUntil(io, [&] { return shown()["loading"] == false && shown()["rows"].is_array(); }));
    runReady(io);
  }
  void waitFor(const std::function<bool()>& done) { ASSERT_TRUE(runUntil(io, done)); }
  // A conversation of the demo account, started where `source` says.
  std::string seedConversation(const std::string& name, const std::string& source = "tavrel-agent") {
    // Goes straight to the sandbox, behind the page's back: a page that has already loaded shows
    // the conversation only after a refresh. The result is an empty string if the reply carries no
    // id.
    const auto reply = sandbox->fetch(
        {"POST",
         "/__sandbox/conversation",
         {{"Content-Type", "application/json"}},
         json{{"email", sandbox->demoEmail()}, {"name", name}, {"exchanges", 1}, {"source", source}}.dump()});
    return reply.json().value("id", "");
  }
  std::optional<json> rowOf(const std::string& id) const {
    // The init statement keeps the json returned by shown() alive for the whole loop; iterating
    // over shown()["rows"] directly would leave a reference into a destroyed temporary. A row
    // hidden by the filter counts as absent, just like a deleted one.
    for (const auto page = shown(); const auto& row : page["rows"])
      if (row["id"] == id) return row;
    return std::nullopt;
  }
  std::string namePath(const std::string& id) const { return std::string(kListPath) + "/" + id + "/name"; }

  std::unique_ptr<PageHarness> harness;
  PageHarness& view() const { return *harness; }
};

TEST_F(HistoryPageTest, RowsAreNewestFirstWithTheirBadgesAndTimes) {
  const double now = static_cast<double>(clock.nowMs());
  const double fiveMinutesAgo = now - 5 * 60000;
  const double twoHoursAgo = now - 2 * 3600000;
  // The reply mixes units on purpose: values divided by 1000 are seconds, the others milliseconds,
  // and 0 stands for no time. Both five-minute rows must read "5m ago" whichever unit they came
  // in.
  sandbox->script(
      kListPath, "GET",
      json::array({{{"body",
                     {{"data",
                       {
                           {{"id", "none"}, {"name", "No time"}, {"created_at", 0}, {"updated_at", 0}},
                           {{"id", "created"},
                            {"name", "Only created"},
                            {"source", "tavrel-agent"},
                            {"created_at", twoHoursAgo / 1000},
                            {"updated_at", 0}},
                           {{"id", "seconds"},
                            {"name", "In seconds"},
                            {"source", "chat"},
                            {"updated_at", fiveMinutesAgo / 1000}},
                           {{"id", "millis"},
                            {"name", "In milliseconds"},
                            {"source", "investigation"},
                            {"updated_at", fiveMinutesAgo + 1}},
                           {{"id", "other"},
                            {"name", "Elsewhere"},
                            {"source", "somewhere-else"},
                            {"updated_at", now - 8 * 86400000.0}},
                       }}}}}}));
  HistoryPage page(view());
  EXPECT_EQ(shown()["loadingText"], "Loading history...");
  settle();
  // Without its last change the creation time shows; with neither, nothing; a week on, the date.
  struct Want {
    const char* id;
    std::string time;
    json badge;
  };
  // Order follows the last change, not the time on display: "created" shows "2h ago" yet comes
  // after "other", which changed eight days ago, because its updated_at is 0.
  const std::vector<Want> wants{
      {"seconds", "5m ago", "Portal"},
      {"millis", "5m ago", "Investigation"},
      {"other", shortDateText(now - 8 * 86400000.0, "en-US"), nullptr},
      {"none", "", nullptr},  // both without a last change: as listed
      {"created", "2h ago", "Agent"},
  };
  // Fatal, since the loop below indexes rows by the positions in wants.
  ASSERT_EQ(shown()["rows"].size(), wants.size());
  for (std::size_t i = 0; i < wants.size(); ++i) {
    const auto row = shown()["rows"][i];
    SCOPED_TRACE(wants[i].id);
    EXPECT_EQ(row["id"], wants[i].id);
    // A missing badge becomes a json null, which equals the nullptr in wants. That is expected
    // both for an unknown source ("other") and for no source at all ("none").
    EXPECT_EQ(row["badge"].is_null() ? json() : row["badge"]["label"], wants[i].badge);
    EXPECT_EQ(row["time"], wants[i].time);
  }
  EXPECT_EQ(shown()["rows"][0]["badge"]["background"], "#EFF6FF");
  EXPECT_TRUE(shown()["emptyText"].is_null());
  EXPECT_TRUE(shown()["loadingText"].is_null());
}

TEST_F(HistoryPageTest, AFailedLoadKeepsTheRowsAndOnlyTheNextLoadClearsTheError) {
  const auto id = seedConversation("Kept through a failure");
  HistoryPage page(view());
  settle();
  ASSERT_NE(rowOf(id), std::nullopt);
  // One scripted entry answers one request. The second refresh below is past the script and gets
  // the sandbox's real list again.
  sandbox->script(kListPath, "GET", json::array({{{"status", 503}, {"bodyText", "down"}}}));
  page.onIntent("refresh", json::object());
  EXPECT_EQ(shown()["loading"], true);
  settle();
  EXPECT_EQ(shown()["error"], "Failed to load conversations (503)");
  EXPECT_NE(rowOf(id), std::nullopt);
  page.onIntent("refresh", json::object());
  // Read before settle(): the error goes when the new load starts, not when it succeeds.
  EXPECT_TRUE(shown()["error"].is_null());
  settle();
  EXPECT_TRUE(shown()["error"].is_null());
}

// Left while its load waits for a token: the load ends with the page, touching nothing of it and
// sending nothing for it; the next page's load is the only one that lists.
TEST_F(HistoryPageTest, APageLeftWhileItsLoadWaitsForATokenEndsThatLoad) {
  // Sign-in left a token in the cache. Without clearing it the list request would go out directly
  // and the page would never be waiting at the point this test is about.
  app->api().clearAuthCache();
  sandbox->script("/v1/account/jwts", "POST",
                  json::array({{{"status", 201}, {"delayMs", 300}, {"body", {{"jwt", "late"}}}}}));
  const int listedBefore = sandbox->requestCount(kListPath);
  auto left = std::make_unique<HistoryPage>(view());
  // Once the token request has reached the sandbox, its 300 ms delay holds the load in the wait
  // while the page is destroyed.
  waitFor([&] { return sandbox->requestCount("/v1/account/jwts") > 0; });
  left.reset();
  runReady(io);
  HistoryPage next(view());
  settle();
  EXPECT_EQ(sandbox->requestCount(kListPath), listedBefore + 1);
}

TEST_F(HistoryPageTest, RenamingSendsTheTrimmedNameAndBlanksSendNothing) {
  const auto id = seedConversation("Before");
  HistoryPage page(view());
  settle();
  page.onIntent("rename", {{"id", id}});
  EXPECT_EQ((*rowOf(id))["editing"], true);
  EXPECT_EQ((*rowOf(id))["editText"], "Before");
  // Spaces and a tab trim to nothing, so the save is ignored and the row stays in edit mode.
  // Running io before counting gives a request started by mistake the chance to show up.
  page.onIntent("save", {{"id", id}, {"name", "  \t "}});
  runReady(io);
  EXPECT_EQ(sandbox->requestCount(namePath(id)), 0);
  EXPECT_EQ((*rowOf(id))["editing"], true);

  // A failure keeps edit mode with what was typed; the error stays past the next success.
  sandbox->script(namePath(id), "POST", json::array({{{"status", 500}, {"body", {{"message", "nope"}}}}}));
  page.onIntent("save", {{"id", id}, {"name", " After "}});
  // Busy is set before onIntent returns, so the wait below cannot pass on the state from before
  // the save.
  EXPECT_EQ((*rowOf(id))["busy"], true);
  waitFor([&] { return (*rowOf(id))["busy"] == false; });
  EXPECT_EQ(shown()["error"], "Failed to rename conversation (500)");
  EXPECT_EQ((*rowOf(id))["editing"], true);
  // The field keeps the spaces as typed; trimming applies to the name that is sent, as "After"
  // shows once the next save succeeds.
  EXPECT_EQ((*rowOf(id))["editText"], " After ");

  page.onIntent("save", {{"id", id}, {"name", " After "}});
  waitFor([&] { return (*rowOf(id))["busy"] == false; });
  EXPECT_EQ((*rowOf(id))["name"], "After");
  EXPECT_EQ((*rowOf(id))["editing"], false);
  EXPECT_EQ(shown()["error"], "Failed to rename conversation (500)");
  // The reload does two jobs: it reads the name back from the sandbox, proving the rename was
  // stored and not just shown, and it clears the old error.
  page.onIntent("refresh", json::object());
  settle();
  EXPECT_EQ((*rowOf(id))["name"], "After");  // as stored
  EXPECT_TRUE(shown()["error"].is_null());

  // One row in edit mode at a time; Cancel ends it without a call.
  const auto other = seedConversation("Other");
  page.onIntent("refresh", json::object());
  settle();
  page.onIntent("rename", {{"id", id}});
  page.onIntent("rename", {{"id", other}});
  EXPECT_EQ((*rowOf(id))["editing"], false);
  EXPECT_EQ((*rowOf(other))["editing"], true);
  page.onIntent("cancelRename", json::object());
  EXPECT_EQ((*rowOf(other))["editing"], false);
  EXPECT_EQ(sandbox->requestCount(namePath(other)), 0);
}

TEST_F(HistoryPageTest, DeletingAsksFirstAndNoSendsNothing) {
  const auto id = seedConversation("To delete");
  HistoryPage page(view());
  settle();
  const auto path = std::string(kListPath) + "/" + id;
  // No answer is set for "confirm" yet, and the page treats that as a no: the question is
  // recorded, but no request leaves and the row stays.
  page.onIntent("delete", {{"id", id}});
  runReady(io);
  ASSERT_EQ(view().requests.size(), 1u);
  EXPECT_EQ(view().requests[0].first, "confirm");
  EXPECT_EQ(view().requests[0].second["message"], "Delete this conversation? This cannot be undone.");
  EXPECT_EQ(sandbox->requestCount(path), 0);
  EXPECT_NE(rowOf(id), std::nullopt);

  // The answer stays in the harness, so the second delete below is confirmed as well without
  // setting it again.
  view().answers["confirm"] = true;
  sandbox->script(path, "DELETE", json::array({{{"status", 502}, {"bodyText", "bad gateway"}}}));
  page.onIntent("delete", {{"id", id}});
  // Both conditions are needed. The row is also not busy before the request starts, so busy alone
  // could end the wait too early.
  waitFor([&] { return sandbox->requestCount(path) == 1 && (*rowOf(id))["busy"] == false; });
  EXPECT_EQ(shown()["error"], "Failed to delete conversation (502)");
  ASSERT_NE(rowOf(id), std::nullopt);

  page.onIntent("delete", {{"id", id}});
  // The row leaves the list without a reload. The refresh that follows checks that the sandbox has
  // deleted it too.
  waitFor([&] { return rowOf(id) == std::nullopt; });
  page.onIntent("refresh", json::object());
  settle();
  EXPECT_EQ(rowOf(id), std::nullopt);
}

TEST_F(HistoryPageTest, OpeningARowGoesToItsConversationUnlessItIsBeingRenamed) {
  const auto id = seedConversation("Open me");
  HistoryPage page(view());
  settle();
  page.onIntent("rename", {{"id", id}});
  // Ignored while the row is in edit mode, so no move is recorded. The same intent works once the
  // rename is cancelled.
  page.onIntent("open", {{"id", id}});
  EXPECT_TRUE(view().moves.empty());
  page.onIntent("cancelRename", json::object());
  page.onIntent("open", {{"id", id}});
  EXPECT_EQ(view().moves, (std::vector<std::pair<std::string, bool>>{{"/c/" + id, false}}));
}

TEST_F(HistoryPageTest, ReturningToTheWindowReloadsOnceForFocusAndVisibilityTogether) {
  HistoryPage page(view());
  settle();
  const auto before = sandbox->requestCount(kListPath);
  page.windowReturned();  // visible
  // Arrives while the load begun by the first call is still running, so it starts no second one.
  // The call after settle() finds no load running and does reload.
  page.windowReturned();  // focused
  settle();
  EXPECT_EQ(sandbox->requestCount(kListPath), before + 1);
  page.windowReturned();
  settle();
  EXPECT_EQ(sandbox->requestCount(kListPath), before + 2);
}

TEST_F(HistoryPageTest, TheFilterNarrowsByNameIgnoringCaseAndAccentsWithoutAsking) {
  const auto cafe = seedConversation("Café Résumé Q3");
  const auto other = seedConversation("Weekly sales");
  HistoryPage page(view());
  settle();
  const auto requests = sandbox->requestCount(kListPath);
  struct Case {
    const char* text;
    bool cafeShown, otherShown;
  };
  // "cafe resume" finds "Café Résumé Q3" with case and accents folded, "  WEEKLY " is trimmed
  // before matching, and an empty text shows every row again. Each case leaves at least one match,
  // so noMatchText stays null.
  for (const auto& [text, cafeShown, otherShown] : std::initializer_list<Case>{
           {"cafe resume", true, false},
           {"  WEEKLY ", false, true},
           {"", true, true},
       }) {
    SCOPED_TRACE(text);
    page.onIntent("filter", {{"text", text}});
    EXPECT_EQ(rowOf(cafe).has_value(), cafeShown);
    EXPECT_EQ(rowOf(other).has_value(), otherShown);
    EXPECT_TRUE(shown()["noMatchText"].is_null());
  }
  page.onIntent("filter", {{"text", "zzz-nothing"}});
  EXPECT_EQ(shown()["noMatchText"], "No conversations match");
  // The two texts are distinct: emptyText is for a list that holds no conversations, noMatchText
  // for a filter that hides them all.
  EXPECT_TRUE(shown()["emptyText"].is_null());
  EXPECT_EQ(sandbox->requestCount(kListPath), requests);
}

TEST_F(HistoryPageTest, UnderAFilterTheShownRowsFollowRenamesDeletesAndReloads) {
  // Builds a scripted list reply whose updated_at falls by one per row, 1000, 999, 998 and so on,
  // so that sorting newest first keeps the rows in the order written here.
  const auto listOf = [](std::initializer_list<std::pair<const char*, const char*>> rows) {
    json data = json::array();
    double updated = 1000;
    for (const auto& [id, name] : rows)
      data.push_back({{"id", id}, {"name", name}, {"updated_at", updated--}});
    return json::array({{{"body", {{"data", data}}}}});
  };
  const auto names = [&] {
    std::vector<std::string> out;
    for (const auto page = shown(); const auto& row : page["rows"]) out.push_back(row["name"]);
    return out;
  };
  using Names = std::vector<std::string>;
  sandbox->script(kListPath, "GET", listOf({{"w", "Weekly"}, {"a1", "Alpha one"}, {"a2", "Alpha two"}}));
  HistoryPage page(view());
  settle();
  // The rows slice carries a version. It must not move while typing in the filter, since the rows
  // themselves have not changed, only which of them are shown.
  const auto rowsVersion = view().slice("page.history.rows")["version"];
  page.onIntent("filter", {{"text", "ALPHA"}});
  EXPECT_EQ(names(), (Names{"Alpha one", "Alpha two"}));
  EXPECT_EQ(view().slice("page.history.rows")["version"], rowsVersion) << "a keystroke sends positions alone";

  // These ids exist only in the scripted list, not in the sandbox, so the rename and the delete
  // need scripted replies as well.
  sandbox->script(namePath("a1"), "POST", json::array({{{"body", json::object()}}}));
  page.onIntent("rename", {{"id", "a1"}});
  page.onIntent("save", {{"id", "a1"}, {"name", "Weekly too"}});
  // "Weekly too" no longer matches "ALPHA", so the renamed row drops out of view with no reload
  // and no new filter intent.
  waitFor([&] { return names() == Names{"Alpha two"}; });

  sandbox->script(std::string(kListPath) + "/a2", "DELETE", json::array({{{"body", json::object()}}}));
  view().answers["confirm"] = true;
  page.onIntent("delete", {{"id", "a2"}});
  waitFor([&] { return names().empty(); });
  EXPECT_EQ(shown()["noMatchText"], "No conversations match");

  sandbox->script(kListPath, "GET",
                  listOf({{"n", "Alpha new"}, {"w", "Weekly"}, {"a1", "Weekly too"}, {"a3", "alpha three"}}));
  page.onIntent("refresh", json::object());
  settle();
  // The filter outlives the reload: of the four new rows two match, one of them in lower case.
  // Clearing it then brings back all four in list order, including the renamed one.
  EXPECT_EQ(names(), (Names{"Alpha new", "alpha three"}));
  page.onIntent("filter", {{"text", ""}});
  EXPECT_EQ(names(), (Names{"Alpha new", "Weekly", "Weekly too", "alpha three"}));
}

TEST_F(HistoryPageTest, AnEmptyListSaysSo) {
  sandbox->script(kListPath, "GET", json::array({{{"body", {{"data", json::array()}}}}}));
  HistoryPage page(view());
  settle();
  EXPECT_EQ(shown()["emptyText"], "No conversations yet. Start a chat and it will appear here.");
}

}  // namespace
}  // namespace tavrel::test
