/*
 * Runs an InsightWatcher on a clock the test moves by hand and checks its toasts, desktop
 * notifications, unread count and stored seen map. After each poll the watcher sleeps on the
 * clock, so exactly one sleeper means it is idle between polls; startWatcher() and nextPoll() rely
 * on that. An organisation's first run is silent, so tests about announcements start and drop one
 * watcher, add insights, and then start a second one to which those are new.
 */
#include "core/frame/insight_watcher.hpp"

#include <gtest/gtest.h>

#include "core/frame/frame.hpp"
#include "core/pages/insights/insight_maps.hpp"
#include "tests/integration/pages/insights/insights_fixture.hpp"

namespace tavrel::test {
namespace {

using namespace std::chrono_literals;

class InsightWatcherTest : public InsightsFixture {
 protected:
  // A watcher on a desktop view (or a web host tab), run until its first poll ended.
  std::unique_ptr<InsightWatcher> startWatcher(bool desktop = true) {
    waitFor([&] { return clock.sleepers() == 0; });  // an earlier watcher's wait is gone
    // Replaces the view of the previous watcher, which must therefore be destroyed before this is
    // called again. Tests do that with reset() or by leaving the scope.
    view = std::make_unique<PageHarness>(*app, !desktop);
    if (desktop) view->desktop = &notifications;
    auto watcher = std::make_unique<InsightWatcher>(*view, [] {});
    waitFor([&] { return clock.sleepers() == 1; });  // the wait after the first poll
    EXPECT_EQ(watcher->state(), InsightWatcher::State::Watching);
    return watcher;
  }
  // Runs the next poll of the chain.
  void nextPoll() {
    const auto before = insightRequests();
    clock.advance(InsightWatcher::kPollInterval);
    // The request count rises while the answer is still on its way, so it is not enough alone; the
    // returned sleeper shows that the poll has been handled and the next wait has begun.
    waitFor([&] { return insightRequests() == before + 1 && clock.sleepers() == 1; });
    settle();
  }
  std::string seenKey() { return insightSeenMapKey(demoOrganisation()); }

  // Declared before view because the view keeps a pointer to it; members are destroyed in reverse
  // order, so the view goes first.
  RecordingDesktop notifications;
  std::unique_ptr<PageHarness> view;
};

TEST_F(InsightWatcherTest, TheFirstRunOfAnOrganisationAnnouncesNothingAndFillsTheSeenMap) {
  // High severity would be announced in a later run, so the silence can only come from this being
  // the first.
  replaceInsights(openInsights(20, "high", "first-"));
  auto watcher = startWatcher();
  EXPECT_TRUE(view->toasts.empty());
  EXPECT_TRUE(notifications.shown.empty());
  EXPECT_EQ(watcher->unreadCount(), 20);
  EXPECT_EQ(storedMap(seenKey()).size(), 20u);

  // Still the first run for the rest of this watcher's life.
  addInsights(openInsights(1, "high", "during-first-run-"));
  nextPoll();
  EXPECT_TRUE(view->toasts.empty());
  EXPECT_EQ(watcher->unreadCount(), 21);
  EXPECT_EQ(storedMap(seenKey()).size(), 21u);
}

TEST_F(InsightWatcherTest, ALaterStartAnnouncesEachNewInsightOnce) {
  struct Case {
    const char* name;
    json fresh;
    std::string title;
    std::string body;
  };
  json unranked = openInsights(1, "", "unranked-");
  // Removes the key altogether, as an empty severity is not the same input. Such an insight is
  // announced as MEDIUM.
  unranked[0].erase("severity");
  // One new insight gives its own title. Several share one toast titled with their number, whose
  // body lists only the three newest: of five, five-5, five-4 and five-3.
  for (const auto& [name, fresh, title, body] : std::initializer_list<Case>{
           {"one high", openInsights(1, "high", "one-"), "Finding one-1", "[HIGH] Finding one-1"},
           {"five in one poll", openInsights(5, "medium", "five-"), "5 new insights from Tavrel",
            "[MEDIUM] Finding five-5\n[MEDIUM] Finding five-4\n[MEDIUM] Finding five-3"},
           {"no severity", unranked, "Finding unranked-1", "[MEDIUM] Finding unranked-1"},
       }) {
    SCOPED_TRACE(name);
    replaceInsights(openInsights(2, "high", "old-"));
    startWatcher().reset();  // the organisation's first run on this machine is over
    // The recorder is shared by all cases, unlike the view, which startWatcher() makes anew.
    notifications.shown.clear();
    addInsights(fresh);
    auto watcher = startWatcher();
    ASSERT_EQ(view->toasts.size(), 1u);
    const auto& toast = view->toasts[0];
    EXPECT_EQ(toast.title, title);
    EXPECT_EQ(toast.description, body);
    EXPECT_EQ(toast.shownFor, 12000ms);
    EXPECT_EQ(toast.actionLabel, "View");
    EXPECT_EQ(toast.actionRoute, "/feed");
    ASSERT_EQ(notifications.shown.size(), 1u);
    EXPECT_EQ(notifications.shown[0].title, title);
    EXPECT_EQ(notifications.shown[0].body, body);
    // Old news on the next poll.
    nextPoll();
    EXPECT_EQ(view->toasts.size(), 1u);
    EXPECT_EQ(notifications.shown.size(), 1u);
    // A click on the notification opens the feed.
    notifications.shown[0].activated();
    settle();
    EXPECT_EQ(view->moves.back().first, "/feed");
  }
}

TEST_F(InsightWatcherTest, AnInsightClosedOrBelowTheMinimumWhenFirstReceivedIsNeverAnnounced) {
  replaceInsights(openInsights(1, "high", "old-"));
  startWatcher().reset();
  // Both enter the seen map when first received, although neither is announced: one is already
  // resolved, the other is below the default minimum severity.
  addInsights(json::array(
      {{{"fingerprint", "closed-1"}, {"title", "Closed one"}, {"severity", "high"}, {"status", "resolved"}},
       {{"fingerprint", "low-1"}, {"title", "Low one"}, {"severity", "low"}}}));
  auto watcher = startWatcher();
  EXPECT_TRUE(view->toasts.empty());
  // Reopened and raised: the same keys, already seen.
  addInsights(json::array({{{"fingerprint", "closed-1"}, {"title", "Closed one"}, {"status", "new"}},
                           {{"fingerprint", "low-1"}, {"title", "Low one"}, {"severity", "high"}}}));
  nextPoll();
  EXPECT_TRUE(view->toasts.empty());
  EXPECT_TRUE(notifications.shown.empty());
  // old-1, closed-1 and low-1: the two updated insights are now open and unread, so the badge
  // counts them even though they were never announced.
  EXPECT_EQ(watcher->unreadCount(), 3);
}

TEST_F(InsightWatcherTest, ThePreferencesDecideWhatIsAnnouncedAndHow) {
  struct Case {
    const char* name;
    NotificationPreferences preferences;
    bool desktop;
    std::size_t toasts, notifications;
    int permissionAsks;
  };
  // The new insight is medium. With a minimum of high it is dropped from toasts as well as
  // notifications, while turning native off, or running on a web host, leaves the toast.
  for (const auto& [name, preferences, desktop, toasts, shown, asks] : std::initializer_list<Case>{
           {"all on", {}, true, 1, 1, 2},
           {"proactive off", {.proactive = false}, true, 0, 0, 0},
           {"native off", {.native = false}, true, 1, 0, 0},
           {"minimum high", {.minSeverity = "high"}, true, 0, 0, 0},
           {"web host", {}, false, 1, 0, 0},
       }) {
    SCOPED_TRACE(name);
    // The seen map outlives each case, so the fingerprint has to differ per case; a reused one
    // would already be known and never be announced.
    const auto fresh = std::string(name) + "-";
    replaceInsights(openInsights(1, "high", "old-"));
    setPreferences({});
    startWatcher().reset();
    setPreferences(preferences);
    addInsights(openInsights(1, "medium", fresh));
    // Comes after the first watcher has run, so that only the permission questions of the second
    // one are counted.
    notifications = {};
    auto watcher = startWatcher(desktop);
    EXPECT_EQ(view->toasts.size(), toasts);
    EXPECT_EQ(notifications.shown.size(), shown);
    EXPECT_EQ(notifications.permissionAsks, asks);  // once to ask, once before sending
    // Announced or not, the map and the badge follow every insight.
    EXPECT_TRUE(storedMap(seenKey()).contains(fresh + "1"));
    EXPECT_EQ(watcher->preferences(), normaliseNotificationPreferences(toJson(preferences)));
    // The old insight and the new one, whatever the preferences say.
    EXPECT_EQ(watcher->unreadCount(), 2);
  }
}

TEST_F(InsightWatcherTest, ARefusedPermissionStillShowsTheToast) {
  replaceInsights(openInsights(1, "high", "old-"));
  startWatcher().reset();
  addInsights(openInsights(1, "high", "fresh-"));
  notifications.allowed = false;
  auto watcher = startWatcher();
  EXPECT_EQ(view->toasts.size(), 1u);
  EXPECT_TRUE(notifications.shown.empty());
}

TEST_F(InsightWatcherTest, TheBadgeCountsOpenUnreadInsightsAndTheReadSignalClearsIt) {
  const auto ids = replaceInsights(json::array({
      {{"fingerprint", "read-1"}, {"title", "Read one"}},
      {{"title", "Keyed by id"}},
      {{"fingerprint", "closed-1"}, {"title", "Closed"}, {"status", "dismissed"}},
      {{"fingerprint", "open-1"}, {"title", "Open"}, {"status", "in_review"}},
  }));
  // Written before the watcher starts, so the first poll already sees read-1 as read. With
  // closed-1 dismissed, two are left: the one without a fingerprint and open-1, since in_review
  // still counts as open.
  app->localStorage().set(insightReadMapKey(demoOrganisation()), json{{"read-1", "2026-01-01"}}.dump());
  int changes = 0;
  // Built by hand because startWatcher() passes a callback that does nothing, and this test counts
  // the calls.
  view = std::make_unique<PageHarness>(*app, false);
  InsightWatcher watcher(*view, [&] { ++changes; });
  waitFor([&] { return clock.sleepers() == 1; });
  EXPECT_EQ(watcher.unreadCount(), 2);
  EXPECT_TRUE(storedMap(seenKey()).contains(ids[1]));  // an insight without fingerprint: by its id
  app->insightsRead().raise();
  EXPECT_EQ(watcher.unreadCount(), 0);
  // The count has moved twice so far, from 0 to 2 and back to 0. The signal clears only the
  // watcher's number; the stored read map is untouched, which is why the next poll returns to 2.
  EXPECT_EQ(changes, 2);
  // The next poll counts again against the read map.
  nextPoll();
  EXPECT_EQ(watcher.unreadCount(), 2);
  EXPECT_EQ(changes, 3);
  // A poll that finds nothing new changes nothing to draw.
  nextPoll();
  EXPECT_EQ(changes, 3);
}

TEST_F(InsightWatcherTest, ThePollsFormOneChainOnTheClock) {
  replaceInsights(openInsights(1, "high", "chain-"));
  auto watcher = startWatcher();
  EXPECT_EQ(insightRequests(), 1);
  EXPECT_EQ(clock.nextWakeIn(), 300000);
  // One millisecond short of the five-minute interval: nothing may be sent yet.
  clock.advance(299999ms);
  settle();
  EXPECT_EQ(insightRequests(), 1);
  nextPoll();
  EXPECT_EQ(insightRequests(), 2);

  // Visible: the wait ends and a poll runs at once; visible again while it runs: no second one.
  watcher->windowVisible();
  watcher->windowVisible();
  waitFor([&] { return insightRequests() == 3 && clock.sleepers() == 1; });
  // Gives a second poll, had the repeated call queued one, time to appear before the count is
  // checked.
  settle();
  EXPECT_EQ(insightRequests(), 3);
  EXPECT_EQ(clock.sleepers(), 1u);
  EXPECT_EQ(clock.nextWakeIn(), 300000);  // counted from the end of that poll
  nextPoll();
  EXPECT_EQ(insightRequests(), 4);
}

TEST_F(InsightWatcherTest, AFailedPollKeepsTheCountAndTheChain) {
  replaceInsights(openInsights(3, "high", "kept-"));
  auto watcher = startWatcher();
  // Fails one poll only. The insight added next goes unnoticed by it, leaving count and seen map
  // at 3, and the poll after that picks it up.
  sandbox->script("/api/ai/insights", "GET", json::array({{{"status", 500}, {"body", {{"error", "down"}}}}}));
  addInsights(openInsights(1, "high", "later-"));
  nextPoll();
  EXPECT_EQ(watcher->unreadCount(), 3);
  EXPECT_EQ(storedMap(seenKey()).size(), 3u);
  nextPoll();
  EXPECT_EQ(watcher->unreadCount(), 4);
}

TEST_F(InsightWatcherTest, APollInFlightWhenTheWatcherStopsIsDropped) {
  replaceInsights(openInsights(1, "high", "old-"));
  startWatcher().reset();
  auto watcher = startWatcher();
  // The next answer holds a new insight and is slow to come.
  json answer{{"data", openInsights(1, "high", "old-")}};
  answer["data"].push_back(openInsights(1, "high", "late-")[0]);
  sandbox->script("/api/ai/insights", "GET",
                  json::array({{{"status", 200}, {"body", answer}, {"delayMs", 1000}}}));
  watcher->windowVisible();
  // Two requests came from the two starts; the third is the slow one.
  waitFor([&] { return insightRequests() == 3; });  // on its way
  watcher.reset();                                  // sign-out
  for (int i = 0; i < 5; ++i) settle();
  EXPECT_TRUE(view->toasts.empty());
  EXPECT_FALSE(storedMap(seenKey()).contains("late-1"));
  // No wait is left on the clock, so the chain ended with the watcher.
  EXPECT_EQ(clock.sleepers(), 0u);
}

TEST_F(InsightWatcherTest, AUserWithoutAnOrganisationIsNeverPolled) {
  signInAs(newAccount());
  view = std::make_unique<PageHarness>(*app, false);
  // startWatcher() cannot be used here, as it waits for a sleeper and this watcher never gets to
  // one. It goes from Starting to Stopped, and becoming visible does not wake it.
  InsightWatcher watcher(*view, [] {});
  waitFor([&] { return watcher.state() != InsightWatcher::State::Starting; });
  EXPECT_EQ(watcher.state(), InsightWatcher::State::Stopped);
  watcher.windowVisible();
  for (int i = 0; i < 5; ++i) settle();
  EXPECT_EQ(insightRequests(), 0);
  EXPECT_EQ(clock.sleepers(), 0u);
  EXPECT_EQ(watcher.unreadCount(), 0);
}

TEST_F(InsightWatcherTest, TheFramesBadgeFollowsTheWatcher) {
  replaceInsights(openInsights(3, "high", "badge-"));
  view = std::make_unique<PageHarness>(*app, false);
  // No watcher is made here; the frame alone has to poll and turn the count into the badge text
  // "3".
  Frame frame(*view, resolveRoute("/"));
  const auto badge = [&] { return view->slice("frame")["chrome"]["nav"][1]["badge"]; };
  waitFor([&] { return frame.ready() && badge() == "3"; });
  EXPECT_EQ(view->slice("frame")["chrome"]["bell"]["label"], "3 unread insights");
  app->insightsRead().raise();
  // Read without running io, so the signal has to reach the published frame synchronously.
  EXPECT_TRUE(badge().is_null());
}

}  // namespace
}  // namespace tavrel::test
