#pragma once
#include <functional>
#include <string>

#include "core/page/page_context.hpp"
#include "core/page/page_tasks.hpp"

namespace tavrel {

// Failed: the account or the membership could not be read (anything but the server saying
// "guest" or "no membership"), which says nothing about either; the view offers to try again.
enum class AccessState { Loading, Guest, NoOrganisation, Authed, Failed };

// What the view shows when the account or the workspace could not be read:
// {"text", "detail", "retryText"}, `detail` being the service's message; the retry is the intent
// "retryAccess" of the page "frame".
json accessFailureView(const std::string& detail);

// Keeps guests and users without a workspace out of the guarded pages. It decides once each
// time it is put on screen: the current account, then a membership of that account.
class AccessGuard {
 public:
  using Decided = std::function<void(AccessState)>;

  // `decided` runs once, with the state the check reached, unless the guard left the screen first.
  AccessGuard(PageContext& context, Decided decided);

  AccessState state() const { return state_; }
  // What the view shows in the Failed state.
  json failureView() const { return accessFailureView(failure_); }

 private:
  Task<void> check(PageTasks::Ticket ticket);

  PageContext& context_;
  Decided decided_;
  AccessState state_ = AccessState::Loading;
  std::string failure_;  // the service's message in the Failed state
  PageTasks tasks_;
};

}  // namespace tavrel
