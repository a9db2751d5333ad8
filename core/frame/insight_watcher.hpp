#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/page/page_context.hpp"
#include "core/page/page_tasks.hpp"
#include "core/page/signal.hpp"
#include "core/base/json_text.hpp"
#include "core/services/notification_preferences.hpp"

namespace tavrel {

// The frame's background watch over the workspace's insights, from its construction (the frame
// has confirmed the account) to its destruction: it reads the user, the organisation and the
// notification preferences once, then polls the insights at once, 300000 ms after each poll ends
// and at once when the window becomes visible, one chain at a time. It keeps the unread count for
// the badge and announces insights it has not received before (never on an organisation's first
// run on this machine) with a toast and, when allowed, a desktop notification.
class InsightWatcher {
 public:
  static constexpr std::chrono::milliseconds kPollInterval{300000};
  // Starting: reading the user, the organisation and the preferences. Watching: polling.
  // Stopped: the start failed or found no organisation, so nothing is polled.
  enum class State { Starting, Watching, Stopped };
  static constexpr std::chrono::milliseconds kToastTime{12000};

  // `unreadChanged` runs whenever the unread count changes.
  InsightWatcher(PageContext& context, std::function<void()> unreadChanged);
  ~InsightWatcher();
  InsightWatcher(const InsightWatcher&) = delete;
  InsightWatcher& operator=(const InsightWatcher&) = delete;

  State state() const { return state_; }
  int unreadCount() const { return unreadCount_; }
  const NotificationPreferences& preferences() const { return preferences_; }
  // The window became visible: the pending wait ends and a poll runs now, unless one is running.
  void windowVisible();

 private:
  Task<void> start(PageTasks::Ticket ticket);
  void pollNow();
  Task<void> poll(PageTasks::Ticket ticket);
  Task<void> waitThenPoll(PageTasks::Ticket ticket);
  Task<void> announce(std::string title, std::string body);
  Task<bool> ensureNotificationPermission();
  Task<bool> sendDesktopNotification(std::string title, std::string body);
  void setUnread(int count);

  PageContext& context_;
  std::function<void()> unreadChanged_;
  State state_ = State::Starting;
  NotificationPreferences preferences_;
  std::optional<std::string> organisation_;
  int unreadCount_ = 0;
  json seen_ = json::object();
  bool firstRun_ = false;
  bool permissionAsked_ = false;
  bool polling_ = false;
  // What a click on a desktop notification reaches while the watcher lives.
  std::shared_ptr<std::function<void()>> openFeed_;
  Signal::Subscription insightsRead_;
  PageTasks tasks_;  // the start and the polls
  PageTasks wait_;   // the pending wait
};

}  // namespace tavrel
