#include "core/chat/elapsed_ticker.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>

#include "core/platform/release_later.hpp"

namespace tavrel {

// One run of the ticker; stopping it cuts its wait short and keeps it from ticking again.
struct ElapsedTicker::Run {
  Run(Clock& clock, std::function<void()>& tick) : clock(clock), tick(tick) {}
  Clock& clock;
  std::function<void()>& tick;
  bool stopped = false;
  asio::cancellation_signal signal;
};

ElapsedTicker::ElapsedTicker(asio::any_io_executor executor, Clock& clock, std::function<void()> tick)
    : executor_(std::move(executor)), clock_(clock), tick_(std::move(tick)) {}

ElapsedTicker::~ElapsedTicker() {
  stop();
}

void ElapsedTicker::start() {
  stop();
  running_ = std::make_shared<Run>(clock_, tick_);
  // The run holds itself (and its signal) until its coroutine has let go of the signal.
  asio::co_spawn(executor_, run(running_),
                 asio::bind_cancellation_slot(running_->signal.slot(),
                                              [run = running_, executor = executor_](std::exception_ptr) {
                                                releaseLater(executor, run);
                                              }));
}

void ElapsedTicker::stop() {
  if (!running_) return;
  running_->stopped = true;
  running_->signal.emit(asio::cancellation_type::terminal);
  running_.reset();
}

Task<void> ElapsedTicker::run(std::shared_ptr<Run> run) {
  while (!run->stopped) {
    co_await run->clock.sleepFor(kInterval);
    if (run->stopped) co_return;
    run->tick();
  }
}

}  // namespace tavrel
