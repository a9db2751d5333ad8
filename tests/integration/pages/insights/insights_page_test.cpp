/*
 * Runs an InsightsPage against the sandbox service and checks the JSON it publishes in the
 * "page.insights" slice. A test first replaces the demo organisation's insights, then opens the
 * page, sends it intents by name and reads the slice again. The insights have to be in place
 * before the page opens, because opening it loads the list. Loading and generating finish later on
 * the event loop, so a test waits for them before it reads the result.
 */
#include "core/pages/insights/insights_page.hpp"

#include <gtest/gtest.h>

#include "core/pages/insights/insight_maps.hpp"
#include "tests/integration/pages/insights/insights_fixture.hpp"

namespace tavrel::test {
namespace {

// The page from openPage() is a local of the test body, so it is destroyed before `view`, the
// harness it was built on.
class InsightsPageTest : public InsightsFixture {
 protected:
  std::unique_ptr<InsightsPage> openPage() {
    view = std::make_unique<PageHarness>(*app, false);
    auto page = std::make_unique<InsightsPage>(*view);
    waitForLoad();
    return page;
  }
  // Both flags have to be down: a page that has stopped loading may still be generating, and its
  // list could change under the checks.
  void waitForLoad() {
    waitFor([&] { return shown()["loading"] == false && shown()["generating"] == false; });
    settle();
  }
  const json& shown() { return view->slice("page.insights"); }
  // Titles in the order of the cards, so comparing the whole list checks the sorting as well as
  // the filtering.
  std::vector<std::string> titles() {
    std::vector<std::string> out;
    for (const auto& card : shown()["cards"]) out.push_back(card["title"]);
    return out;
  }

  std::unique_ptr<PageHarness> view;
};

TEST_F(InsightsPageTest, TheFeedShowsTitledInsightsNewestFirstInTabsWithCounts) {
  // The rows differ in which time they carry: a last detection, a first detection, a creation time
  // or one that cannot be parsed. They are not given in the expected order, so a page that skipped
  // sorting would fail.
  replaceInsights(json::array({
      {{"title", "Created only"}, {"$createdAt", "2025-12-31T00:00:00.000Z"}, {"severity", "high"}},
      {{"title", "Older"}, {"first_detected_at", "2025-12-30T00:00:00Z"}, {"status", "resolved"}},
      {{"title", ""}, {"last_detected_at", "2025-12-31T23:00:00Z"}},
      {{"title", "Newest"},
       {"last_detected_at", "2025-12-31T23:55:00Z"},
       {"severity", "critical"},
       {"status", "in_review"},
       {"occurrence_count", 3},
       {"description", "line one\nline two"},
       {"recommended_actions", "  check it \n\n  and this\n"},
       {"evidence_json", R"({"whyGenerated":"A spike"})"},
       {"verification_link", "/data-sources"},
       {"source_label", "Orders"}},
      {{"title", "Unknown time"},
       {"$createdAt", "not a time"},
       {"severity", "high"},
       {"status", "dismissed"},
       {"recommended_actions", "hidden step"}},
  }));
  auto page = openPage();
  // The untitled row is left out, although its 23:00 detection is later than the creation time of
  // "Created only". A missing status and "in_review" both count as open.
  EXPECT_EQ(titles(), (std::vector<std::string>{"Newest", "Created only"}));
  // Open 2 and closed 2 make the total of 4, without the untitled row. The one high severity is
  // "Created only": "Unknown time" is high too but dismissed, and "critical" is not counted.
  EXPECT_EQ(shown()["counters"], (json{{"open", 2}, {"highSeverity", 1}, {"closed", 2}, {"total", 4}}));
  EXPECT_EQ(shown()["tabs"][0], (json{{"id", "open"}, {"label", "Open (2)"}, {"selected", true}}));
  EXPECT_EQ(shown()["tabs"][1]["label"], "All (4)");
  EXPECT_EQ(shown()["tabs"][2]["label"], "Closed (2)");
  const auto& card = shown()["cards"][0];
  EXPECT_EQ(card["severity"]["label"], "Low");  // "critical" takes the low style here
  EXPECT_EQ(card["status"], "In Review");
  // A detection at 23:55 on 31 December reads as five minutes ago, so the test's clock has to
  // stand at about midnight, the start of 2026.
  EXPECT_EQ(card["time"], "5m ago");
  EXPECT_EQ(card["seen"], "Seen 3×");
  EXPECT_EQ(card["description"], "line one\nline two");
  EXPECT_EQ(card["why"], "A spike");
  // The text is split at line breaks, the ends of every step are trimmed and the blank line
  // between them gives no step.
  EXPECT_EQ(card["steps"], (json{"check it", "and this"}));
  // The stored link is a bare path, which the page puts behind the portal's address.
  EXPECT_EQ(card["verifyUrl"], sandbox->env("TAVREL_PORTAL_URL") + "/data-sources");
  EXPECT_EQ(card["sourceLabel"], "Orders");
  EXPECT_EQ(shown()["cards"][1]["time"], "");  // only a creation time: sorted by it, not shown
  EXPECT_EQ(shown()["portalFeedUrl"], sandbox->env("TAVREL_PORTAL_URL") + "/ai-feed");

  page->onIntent("selectTab", {{"tab", "closed"}});
  // A time that cannot be parsed sorts last, so "Unknown time" follows "Older" here and ends the
  // list of the "all" tab below.
  EXPECT_EQ(titles(), (std::vector<std::string>{"Older", "Unknown time"}));
  EXPECT_EQ(shown()["cards"][1]["steps"], json::array());  // closed: no next steps
  EXPECT_EQ(shown()["cards"][0]["status"], "Resolved");
  page->onIntent("selectTab", {{"tab", "all"}});
  EXPECT_EQ(titles().size(), 4u);
  EXPECT_EQ(titles().back(), "Unknown time");
  // An id that names no tab is ignored and the selection stays where it was.
  page->onIntent("selectTab", {{"tab", "<script>"}});
  EXPECT_EQ(shown()["tab"], "all");
}

TEST_F(InsightsPageTest, OpeningTheFeedMarksEveryInsightReadAndRaisesTheSignal) {
  replaceInsights(
      json::array({{{"fingerprint", "f-1"}, {"title", "One"}, {"last_detected_at", "2025-12-01T00:00:00Z"}},
                   {{"title", "Two"}, {"status", "resolved"}}}));
  const auto key = insightReadMapKey(demoOrganisation());
  // An entry from before, for an insight that is not in the list, shows whether marking adds to
  // the stored map or replaces it.
  app->localStorage().set(key, json{{"earlier", "2025-01-01"}}.dump());
  int raised = 0;
  auto listening = app->insightsRead().subscribe([&] { ++raised; });
  auto page = openPage();
  // The signal is the sign that the map has been written, so the map is read after it.
  waitFor([&] { return raised == 1; });
  const auto map = storedMap(key);
  EXPECT_EQ(map["f-1"], "2025-12-01T00:00:00Z");
  EXPECT_EQ(map["earlier"], "2025-01-01");  // never removed
  // The three are "earlier", "f-1" and an entry for "Two". That one has no fingerprint and is
  // resolved, so it is marked although the Open tab does not show it.
  EXPECT_EQ(map.size(), 3u);
  EXPECT_EQ(map.items().begin().value().is_string(), true);
}

TEST_F(InsightsPageTest, EveryFailureShowsInTheBannerWithTheCountersHidden) {
  replaceInsights(openInsights(2, "high", "kept-"));
  auto page = openPage();
  ASSERT_EQ(titles().size(), 2u);
  struct Case {
    const char* name;
    std::string path;
    std::string method;
    const char* intent;
    json args;
    std::string error;
  };
  // The path contains the insight's id, which the service gives out, so it can be built only once
  // the page shows its cards.
  const auto investigatePath =
      "/api/ai/insights/" + shown()["cards"][0]["id"].get<std::string>() + "/investigate";
  for (const auto& [name, path, method, intent, args, error] : std::initializer_list<Case>{
           {"load", "/api/ai/insights", "GET", "refresh", json::object(), "The feed is down"},
           {"generate", "/api/ai/insights/generate", "POST", "generate", json::object(),
            "Generation is down"},
           {"investigate",
            investigatePath,
            "POST",
            "investigate",
            {{"id", shown()["cards"][0]["id"]}},
            "The agent is down"},
       }) {
    SCOPED_TRACE(name);
    // The script holds a single answer: the failing call uses it up, and the refresh further down
    // gets the sandbox's own reply again.
    sandbox->script(path, method, json::array({{{"status", 503}, {"body", {{"error", error}}}}}));
    page->onIntent(intent, args);
    waitFor([&] { return shown()["error"] == error; });
    waitForLoad();
    EXPECT_TRUE(shown()["counters"].is_null());
    // The empty state stays away as well, because the two insights loaded earlier are still
    // listed.
    EXPECT_TRUE(shown()["empty"].is_null());
    EXPECT_EQ(titles().size(), 2u);  // the list shown stays
    // This matters for the investigate case: a refused request must not open a chat.
    EXPECT_TRUE(view->moves.empty());
    page->onIntent("refresh", json::object());  // a new action clears it
    waitFor([&] { return shown()["error"] == ""; });
    waitForLoad();
    EXPECT_FALSE(shown()["counters"].is_null());
  }
}

TEST_F(InsightsPageTest, TheEmptyStatesNameTheirTab) {
  // With no insights the Open tab points to the portal, while the Closed tab explains what would
  // appear there and has no link.
  replaceInsights(json::array());
  auto page = openPage();
  EXPECT_EQ(shown()["empty"]["title"], "No insights yet");
  EXPECT_EQ(shown()["empty"]["portalLink"], true);
  page->onIntent("selectTab", {{"tab", "closed"}});
  EXPECT_EQ(shown()["empty"], (json{{"title", "No closed insights yet"},
                                    {"text", "Insights you resolve or dismiss will appear here."},
                                    {"portalLink", false}}));
}

TEST_F(InsightsPageTest, GenerateDerivesInsightsFromTheImportedRows) {
  replaceInsights(json::array());
  std::vector<json> rows;
  // Weeks 1 to 4 bring 100 and weeks 5 to 8 bring 160, a rise of 60%. The region is blank in the
  // even weeks 2, 4, 6 and 8, which makes the 4 missing values.
  for (int week = 1; week <= 8; ++week)
    rows.push_back({{"week", week}, {"revenue", week <= 4 ? 100 : 160}, {"region", week % 2 ? "North" : ""}});
  importRows("Weekly sales", rows);
  auto page = openPage();
  page->onIntent("generate", json::object());
  // Read without a wait in between: the page raises the flag inside onIntent, so waitForLoad()
  // below cannot return before the generation has ended.
  EXPECT_EQ(shown()["generating"], true);
  waitForLoad();
  EXPECT_EQ(shown()["error"], "");
  std::vector<std::string> found = titles();
  EXPECT_NE(std::find(found.begin(), found.end(), "revenue rose 60% in Weekly sales"), found.end())
      << shown();
  EXPECT_NE(std::find(found.begin(), found.end(), "region is missing in 4 rows of Weekly sales"),
            found.end());
  // Generating again finds the same findings again.
  page->onIntent("generate", json::object());
  waitForLoad();
  // An unchanged number of cards shows that the second run did not add duplicates.
  EXPECT_EQ(titles().size(), found.size());
}

TEST_F(InsightsPageTest, InvestigateOpensTheChatWithTheServicesQuestion) {
  replaceInsights(json::array({{{"title", "Refunds & returns"}, {"description", "Up 50%"}}}));
  auto page = openPage();
  page->onIntent("investigate", {{"id", shown()["cards"][0]["id"]}});
  waitFor([&] { return !view->moves.empty(); });
  const auto& [path, replace] = view->moves[0];
  // The chat is a new history entry, so going back returns to the feed.
  EXPECT_FALSE(replace);
  EXPECT_TRUE(path.starts_with("/c/")) << path;
  // The question is the title, a blank line (%0A%0A) and the description. The "&" and "%" of the
  // insight are escaped as %26 and %25, so the one bare "&" is the separator before "from".
  EXPECT_TRUE(path.ends_with(
      "?q=Investigate%20this%20insight%3A%20Refunds%20%26%20returns%0A%0AUp%2050%25&from=feed"))
      << path;

  // Another workspace's insight is not found.
  page->onIntent("investigate", {{"id", "someone-elses"}});
  waitFor([&] { return shown()["error"] != ""; });
  EXPECT_EQ(shown()["error"], "Insight not found");
}

}  // namespace
}  // namespace tavrel::test
