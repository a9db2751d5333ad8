#pragma once
#include <functional>

#include "core/frame/page_context.hpp"
#include "core/frame/page_tasks.hpp"

namespace tavrel {

enum class AccessState { Loading, Guest, NoOrganisation, Authed };

// Keeps guests and users without a workspace out of the guarded pages. It decides once each
// time it is put on screen: the current account, then a membership of that account.
class AccessGuard {
 public:
  using Decided = std::function<void(AccessState)>;

  // `decided` runs once, with the state the check reached, unless the guard left the screen first.
  AccessGuard(PageContext& context, Decided decided);

  AccessState state() const { return state_; }

 private:
  Task<void> check(PageTasks::Ticket ticket);

  PageContext& context_;
  Decided decided_;
  AccessState state_ = AccessState::Loading;
  PageTasks tasks_;
};

}  // namespace tavrel
