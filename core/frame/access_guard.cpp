#include "core/frame/access_guard.hpp"

#include "core/frame/memberships.hpp"

namespace tavrel {

AccessGuard::AccessGuard(PageContext& context, Decided decided)
    : context_(context), decided_(std::move(decided)), tasks_(context.windowTasks()) {
  tasks_.spawn(check(tasks_.ticket()));
}

Task<void> AccessGuard::check(PageTasks::Ticket ticket) {
  std::string userId;
  try {
    auto account = co_await context_.account().getAccount();
    userId = stringField(account, "$id").value_or("");
  } catch (const ApiError&) {
  }
  if (!ticket.current()) co_return;
  auto state = AccessState::Guest;
  if (!userId.empty()) {
    state = AccessState::NoOrganisation;
    try {
      if (co_await firstMembership(context_.account(), userId)) state = AccessState::Authed;
    } catch (const ApiError&) {
    }
    if (!ticket.current()) co_return;
  }
  state_ = state;
  decided_(state);
}

}  // namespace tavrel
