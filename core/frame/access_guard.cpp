#include "core/frame/access_guard.hpp"

#include "core/services/identity_lookup.hpp"
#include "core/services/memberships.hpp"

namespace tavrel {

AccessGuard::AccessGuard(PageContext& context, Decided decided)
    : context_(context), decided_(std::move(decided)), tasks_(context.windowTasks()) {
  tasks_.spawn(check(tasks_.ticket()));
}

json accessFailureView(const std::string& detail) {
  return {{"text", "Your workspace could not be loaded."}, {"detail", detail}, {"retryText", "Try again"}};
}

Task<void> AccessGuard::check(PageTasks::Ticket ticket) {
  std::string userId;
  std::optional<ApiError> failure;
  try {
    auto account = co_await context_.account().getAccount();
    userId = stringField(account, "$id").value_or("");
  } catch (const ApiError& e) {
    // Only the server's refusal means "guest"; an unreachable or failing server does not.
    if (e.status != 401) failure = e;
  }
  if (!ticket.current()) co_return;
  auto state = AccessState::Guest;
  if (!failure && !userId.empty()) {
    try {
      state = co_await firstMembership(context_.account(), userId) ? AccessState::Authed
                                                                   : AccessState::NoOrganisation;
    } catch (const ApiError& e) {
      failure = e;
    }
    if (!ticket.current()) co_return;
  }
  if (failure) {
    logFailedLookup("access check", *failure);
    failure_ = failure->message;
    state = AccessState::Failed;
  }
  state_ = state;
  decided_(state);
}

}  // namespace tavrel
