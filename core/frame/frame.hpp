#pragma once
#include <memory>
#include <optional>
#include <string>

#include "core/frame/insight_watcher.hpp"
#include "core/frame/usage_meter.hpp"
#include "core/page/page_context.hpp"
#include "core/page/page_model.hpp"
#include "core/page/page_tasks.hpp"
#include "core/pages/routes.hpp"

namespace tavrel {

// The frame of the guarded pages: sidebar, narrow header, drawer, usage meter and the insight
// watcher, which runs once the account is confirmed and stops with the frame. It publishes
// the "frame" slice while it is on screen: nothing until it has confirmed the account, then the
// page of the route with the chrome around it.
class Frame final : public PageModel {
 public:
  Frame(PageContext& context, Route route);

  bool ready() const { return ready_; }
  // The user moved to another guarded page.
  void show(const Route& route) override;
  // The window changed between wide and narrow: the other form of the meter is on screen now.
  void layoutChanged();
  // The insight watcher's count of unread insights.
  void setUnreadInsights(int count);
  // The window became visible.
  void windowVisible();
  const InsightWatcher* insightWatcher() const { return watcher_.get(); }

  void onIntent(std::string_view name, const json& args) override;

 private:
  Task<void> confirmAccount(PageTasks::Ticket ticket);
  Task<void> signOut(PageTasks::Ticket ticket);
  void startMeter();
  void publish();

  PageContext& context_;
  Route route_;
  bool ready_ = false;
  bool narrow_ = false;
  bool signingOut_ = false;
  std::optional<std::string> failure_;  // the account could not be confirmed: the service's message
  int unreadInsights_ = 0;
  std::unique_ptr<UsageMeter> meter_;  // the form on screen
  std::unique_ptr<InsightWatcher> watcher_;
  PageTasks tasks_;
};

}  // namespace tavrel
