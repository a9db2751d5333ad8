/*
 * Loads usage in a loop that ends with its ticket, replacing the record only when an answer is
 * readable and new.
 */
#include "core/frame/usage_meter.hpp"

#include "core/page/attempt.hpp"
#include "core/services/url_encoding.hpp"

namespace tavrel {

UsageMeter::UsageMeter(PageContext& context, std::function<void()> changed)
    : context_(context), changed_(std::move(changed)), tasks_(context.windowTasks()) {
  tasks_.spawn(poll(tasks_.ticket()));
}

Task<void> UsageMeter::poll(PageTasks::Ticket ticket) {
  for (;;) {
    co_await load(ticket);
    if (!ticket.current()) co_return;
    co_await context_.clock().sleepFor(kPollInterval);
    if (!ticket.current()) co_return;
  }
}

Task<void> UsageMeter::load(PageTasks::Ticket ticket) {
  auto organisation = co_await context_.identity().organisationIdOf();
  // Without an organisation this round is skipped, and the loop tries again after the interval.
  if (!ticket.current() || !organisation) co_return;
  auto answer = co_await attempt<ApiError>(
      context_.api().apiGet("/ai/usage?organisationId=" + percentEncode(*organisation)));
  if (!answer || !ticket.current()) co_return;  // a failed load keeps the last record
  auto record = usageRecordOf(*answer);
  // The whole answers are compared, so an identical one does not trigger the callback.
  if (!record || *answer == answer_) co_return;
  answer_ = std::move(*answer);
  record_ = std::move(record);
  // Runs last, so the callback already finds the new record.
  changed_();
}

}  // namespace tavrel
