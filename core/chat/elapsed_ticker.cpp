#include "core/chat/elapsed_ticker.hpp"

namespace tavrel {

ElapsedTicker::ElapsedTicker(PageTasks& window, Clock& clock, std::function<void()> tick)
    : clock_(clock), tick_(std::move(tick)), runs_(window) {}

void ElapsedTicker::start() {
  runs_.cancel();
  runs_.spawn(run(runs_.ticket()));
}

void ElapsedTicker::stop() {
  runs_.cancel();
}

Task<void> ElapsedTicker::run(PageTasks::Ticket ticket) {
  // Only the ticket is looked at after a wait: the ticker may be gone.
  for (;;) {
    co_await clock_.sleepFor(kInterval);
    if (!ticket.current()) co_return;
    tick_();
  }
}

}  // namespace tavrel
