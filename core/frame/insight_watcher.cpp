/*
 * Runs a chain of coroutines: the start reads the account, the organisation and the preferences,
 * then each poll updates the unread count, records what it received and announces what is fresh. A
 * finished poll starts a wait, and the wait starts the next poll. The wait has its own task group,
 * so it can be cancelled without touching a poll. The poll checks its ticket after each await
 * before it uses members again, because the watcher may be gone by then.
 */
#include "core/frame/insight_watcher.hpp"

#include <vector>

#include "core/frame/insight_announcement.hpp"
#include "core/pages/insights/insight_maps.hpp"
#include "core/platform/desktop_services.hpp"
#include "core/platform/iso_time.hpp"

namespace tavrel {

// The subscription sets the count to zero as soon as the signal fires, without waiting for a poll.
// The two task groups are declared last in the class, so they are destroyed first, while the
// members their coroutines use still exist.
InsightWatcher::InsightWatcher(PageContext& context, std::function<void()> unreadChanged)
    : context_(context),
      unreadChanged_(std::move(unreadChanged)),
      openFeed_(std::make_shared<std::function<void()>>([this] { context_.navigate("/feed"); })),
      insightsRead_(context.insightsRead().subscribe([this] { setUnread(0); })),
      tasks_(context.windowTasks()),
      wait_(context.windowTasks()) {
  tasks_.spawn(start(tasks_.ticket()));
}

InsightWatcher::~InsightWatcher() = default;

// Does nothing until the start has found an organisation, and nothing after it stopped, since
// organisation_ is set only on the way to Watching.
void InsightWatcher::windowVisible() {
  // One chain only: a poll that runs now already answers the visibility.
  if (!organisation_ || polling_) return;
  wait_.cancel();
  pollNow();
}

Task<void> InsightWatcher::start(PageTasks::Ticket ticket) {
  std::string userId;
  std::optional<std::string> organisation;
  NotificationPreferences preferences;
  bool failed = false;
  try {
    const auto account = co_await context_.account().getAccount();
    userId = stringField(account, "$id").value_or("");
    if (ticket.current() && !userId.empty())
      organisation = co_await context_.identity().organisationIdOf(userId);
    if (ticket.current() && organisation)
      preferences = co_await readNotificationPreferences(context_.api(), userId, organisation);
  } catch (const std::exception&) {
    // A failure in any of the three reads ends in Stopped, as does an account without an id, which
    // leaves the organisation unset.
    failed = true;
  }
  if (!ticket.current()) co_return;
  if (failed || !organisation) {
    state_ = State::Stopped;  // without an organisation the watcher never polls
    co_return;
  }
  state_ = State::Watching;
  organisation_ = std::move(organisation);
  preferences_ = std::move(preferences);
  // Decided once for this watcher's life: an organisation without a seen map is told nothing
  // until its map is filled.
  auto seen = storedInsightMap(context_.localStorage(), insightSeenMapKey(*organisation_));
  // Stays true even after the first poll has stored a map, so only a watcher built later can
  // announce for this organisation.
  firstRun_ = !seen;
  seen_ = seen.value_or(json::object());
  pollNow();
}

void InsightWatcher::pollNow() {
  // Set before the spawn, so a windowVisible call that comes before the coroutine first runs does
  // not start a second chain.
  polling_ = true;
  tasks_.spawn(poll(tasks_.ticket()));
}

Task<void> InsightWatcher::poll(PageTasks::Ticket ticket) {
  const auto preferences = preferences_;
  json answer;
  bool answered = true;
  try {
    answer = co_await context_.api().apiGet("/ai/insights?limit=50");
  } catch (const std::exception&) {
    answered = false;  // the count and the seen map stay as they were
  }
  if (!ticket.current()) co_return;
  if (answered) {
    const auto insights = insightsOf(answer);
    const auto read =
        storedInsightMap(context_.localStorage(), insightReadMapKey(*organisation_)).value_or(json::object());
    int unread = 0;
    for (const auto& insight : insights)
      if (isOpen(insight) && !read.contains(insightKey(insight))) ++unread;
    setUnread(unread);

    auto seen = seen_;
    std::vector<Insight> fresh;
    const auto now = formatIsoUtc(context_.clock().nowMs());
    for (const auto& insight : insights) {
      const auto key = insightKey(insight);
      if (!seen.contains(key) && !firstRun_ && isOpen(insight) &&
          passesMinSeverity(insight, preferences.minSeverity))
        fresh.push_back(insight);
      // Recorded whether or not it is announced, so an insight below the minimum does not come up
      // as new in a later poll. Because the key is added inside the loop, a duplicate in the same
      // answer is announced once.
      seen[key] = insight.lastDetectedAt ? *insight.lastDetectedAt : insight.createdAt.value_or(now);
    }
    seen_ = std::move(seen);
    // Stored before the awaits below: if the watcher ends while a notification is being sent, the
    // next one already knows these insights.
    storeInsightMap(context_.localStorage(), insightSeenMapKey(*organisation_), seen_);

    if (!fresh.empty() && preferences.proactive) {
      auto [title, body] = announcementOf(fresh);
      if (preferences.native && !permissionAsked_) {
        // Set before the await, so each watcher makes this request once. The result is not needed
        // here, as sendDesktopNotification checks permission itself.
        permissionAsked_ = true;
        co_await ensureNotificationPermission();
        if (!ticket.current()) co_return;
      }
      if (preferences.native) {
        co_await sendDesktopNotification(title, body);
        if (!ticket.current()) co_return;
      }
      // The toast does not depend on the desktop notification, whose result is ignored.
      context_.toast({.title = title,
                      .description = body,
                      .shownFor = kToastTime,
                      .actionLabel = "View",
                      .actionRoute = "/feed"});
    }
  }
  // A failed request also gets here, so the next attempt follows after the usual interval.
  polling_ = false;
  wait_.spawn(waitThenPoll(wait_.ticket()));
}

Task<void> InsightWatcher::waitThenPoll(PageTasks::Ticket ticket) {
  co_await context_.clock().sleepFor(kPollInterval);
  if (ticket.current()) pollNow();
}

Task<bool> InsightWatcher::ensureNotificationPermission() {
  auto* desktop = context_.desktopServices();
  if (!desktop) co_return false;
  try {
    // On the desktop, permission is granted when a notification server answers; asking again is
    // the request.
    if (co_await desktop->notificationsAllowed()) co_return true;
    co_return co_await desktop->notificationsAllowed();
  } catch (const std::exception&) {
    co_return false;
  }
}

Task<bool> InsightWatcher::sendDesktopNotification(std::string title, std::string body) {
  if (!context_.desktopServices()) co_return false;
  if (!co_await ensureNotificationPermission()) co_return false;
  auto* desktop = context_.desktopServices();  // the window may have let go of them meanwhile
  if (!desktop) co_return false;
  // A click on the notification comes from the shell's thread and opens the feed while this
  // watcher lives.
  auto activated = [executor = context_.executor(), target = std::weak_ptr(openFeed_)] {
    // The weak pointer is locked inside the posted handler, on the executor, so a click that
    // arrives after the watcher is gone does nothing.
    asio::post(executor, [target] {
      if (auto open = target.lock()) (*open)();
    });
  };
  try {
    desktop->notify(std::move(title), std::move(body), std::move(activated));
  } catch (const std::exception&) {
    co_return false;
  }
  co_return true;
}

void InsightWatcher::setUnread(int count) {
  if (count == unreadCount_) return;
  // Stored before the callback runs, so a callback that reads unreadCount() gets the new value.
  unreadCount_ = count;
  unreadChanged_();
}

}  // namespace tavrel
