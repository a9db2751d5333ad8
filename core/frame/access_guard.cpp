/*
 * Decides in one coroutine who is looking at a guarded page: the account is read first, then its
 * membership, and the result is stored and handed to the callback. The ticket is checked after
 * each wait, before any member is touched again.
 */
#include "core/frame/access_guard.hpp"

#include "core/page/attempt.hpp"
#include "core/services/identity_lookup.hpp"
#include "core/services/memberships.hpp"

namespace tavrel {

AccessGuard::AccessGuard(PageContext& context, Decided decided)
    : context_(context), decided_(std::move(decided)), tasks_(context.windowTasks()) {
  // tasks_ is the last member, so state_ and failure_ already exist when the check starts.
  tasks_.spawn(check(tasks_.ticket()));
}

json accessFailureView(const std::string& detail) {
  return {{"text", "Your workspace could not be loaded."}, {"detail", detail}, {"retryText", "Try again"}};
}

Task<void> AccessGuard::check(PageTasks::Ticket ticket) {
  const auto account = co_await attempt<ApiError>(context_.account().getAccount());
  if (!ticket.current()) co_return;
  auto failure = account.failureAs<ApiError>();
  // Only the server's refusal means "guest"; an unreachable or failing server does not.
  if (failure && failure->status == 401) failure.reset();
  // After a 401 there is no account, so the id is empty and the state stays Guest.
  const auto userId = account ? stringField(*account, "$id").value_or("") : "";
  auto state = AccessState::Guest;
  if (!failure && !userId.empty()) {
    const auto membership = co_await attempt<ApiError>(firstMembership(context_.account(), userId));
    if (!ticket.current()) co_return;
    // The outer test asks whether the lookup succeeded, the inner one whether it found a
    // membership.
    if (membership)
      state = *membership ? AccessState::Authed : AccessState::NoOrganisation;
    else
      failure = membership.failureAs<ApiError>();
  }
  if (failure) {
    logFailedLookup("access check", *failure);
    failure_ = failure->message;
    state = AccessState::Failed;
  }
  // Set before the callback, which may read state().
  state_ = state;
  decided_(state);
}

}  // namespace tavrel
