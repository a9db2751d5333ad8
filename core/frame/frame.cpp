/*
 * Confirms the account, then keeps the page and its chrome published as the route, the usage
 * record or the unread count changes. Until ready_ is set, publish() sends an empty frame, with a
 * failure view if the lookup failed. Coroutines check their ticket after a wait before they touch
 * the frame again.
 */
#include "core/frame/frame.hpp"

#include "core/frame/access_guard.hpp"
#include "core/frame/navigation.hpp"
#include "core/page/attempt.hpp"

namespace tavrel {

Frame::Frame(PageContext& context, Route route)
    : context_(context),
      route_(std::move(route)),
      narrow_(context.narrowWindow()),
      tasks_(context.windowTasks()) {
  publish();
  tasks_.spawn(confirmAccount(tasks_.ticket()));
}

void Frame::show(const Route& route) {
  route_ = route;
  publish();
}

void Frame::layoutChanged() {
  if (context_.narrowWindow() == narrow_) return;
  narrow_ = context_.narrowWindow();
  // Before the account is confirmed only the width is noted; confirmAccount() starts the meter
  // later.
  if (ready_) startMeter();
}

void Frame::setUnreadInsights(int count) {
  // An unchanged count publishes nothing.
  if (count == unreadInsights_) return;
  unreadInsights_ = count;
  publish();
}

void Frame::windowVisible() {
  if (watcher_) watcher_->windowVisible();
}

void Frame::onIntent(std::string_view name, const json&) {
  if (name == "retryAccess" && failure_) {
    // Cleared before the new attempt, so a second "retryAccess" is ignored while that attempt
    // runs, and the failure view disappears at once.
    failure_.reset();
    publish();
    tasks_.spawn(confirmAccount(tasks_.ticket()));
  } else if (name == "signOut" && !signingOut_) {
    // Repeated "signOut" intents are ignored until this one has finished.
    signingOut_ = true;
    tasks_.spawn(signOut(tasks_.ticket()));
  }
}

Task<void> Frame::confirmAccount(PageTasks::Ticket ticket) {
  const auto account = co_await attempt<ApiError>(context_.account().getAccount());
  if (!ticket.current()) co_return;
  const auto failure = account.failureAs<ApiError>();
  // Only the server's refusal signs the user out; a failing or unreachable server does not.
  if (failure && failure->status == 401) {
    context_.navigate("/auth");
    co_return;
  }
  if (failure) {
    failure_ = failure->message;
    publish();
    co_return;
  }
  // Set before the meter and the watcher start, since their callbacks publish and the page shows
  // only when this is true.
  ready_ = true;
  startMeter();
  watcher_ =
      std::make_unique<InsightWatcher>(context_, [this] { setUnreadInsights(watcher_->unreadCount()); });
  publish();
}

Task<void> Frame::signOut(PageTasks::Ticket ticket) {
  // Runs to its end while the session still exists.
  co_await context_.beforeSignOut();
  if (!ticket.current()) co_return;
  const auto deleted = co_await attempt<ApiError>(context_.account().deleteCurrentSession());
  if (!ticket.current()) co_return;
  // Signed out of the interface all the same: a session still held would lead straight back in.
  if (!deleted) context_.account().forgetSession();
  // Cleared before navigating, so the next sign-in does not meet the identity of the last one.
  context_.identity().clearIdentityCache();
  signingOut_ = false;
  context_.navigate("/auth");
}

void Frame::startMeter() {
  // Assignment alone would build the new meter while the old one was still alive.
  meter_.reset();  // the form that left the screen stops
  meter_ = std::make_unique<UsageMeter>(context_, [this] { publish(); });
}

void Frame::publish() {
  if (!ready_) {
    // Page and chrome are sent as explicit nulls; "accessFailure" is present only after a failed
    // lookup.
    json frame{{"page", nullptr}, {"chrome", nullptr}};
    if (failure_) frame["accessFailure"] = accessFailureView(*failure_);
    context_.publish("frame", std::move(frame));
    return;
  }
  const auto accountUrl = portalAccountUrl(context_.pageConfig());
  json chrome{
      {"nav", navigationItems(route_.path, unreadInsights_)},
      {"bell", bellState(unreadInsights_)},
      {"meter", usageMeterState(meter_ ? meter_->record() : std::nullopt, context_.locale(), accountUrl)},
      {"billingUrl", accountUrl},
  };
  context_.publish("frame", {{"page", route_.page}, {"chrome", std::move(chrome)}});
}

}  // namespace tavrel
