/*
 * Reads real time from the system's clocks, and keeps virtual time as a counter with two maps of
 * waiting coroutines ordered by deadline. A virtual wait parks on a timer set never to expire;
 * advance() moves the counter, marks the sleeper woken and cancels its timer. The resumed
 * coroutine uses that mark to tell a wake-up from a cancellation.
 */
#include "core/platform/clock.hpp"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <ctime>

namespace tavrel {

std::int64_t RealClock::nowMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t RealClock::steadyMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t RealClock::sinceBootMs() const {
  // CLOCK_BOOTTIME is the Linux clock that keeps counting through suspend, which the steady clock
  // there does not.
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

Task<void> RealClock::sleepFor(std::chrono::milliseconds duration) {
  asio::steady_timer timer(co_await asio::this_coro::executor, duration);
  co_await timer.async_wait(asio::use_awaitable);
}

struct ManualClock::Sleeper {
  explicit Sleeper(const asio::any_io_executor& executor) : timer(executor) {}
  asio::steady_timer timer;
  // Must be set before the timer is cancelled, since a wake-up and a cancellation both end the
  // wait early.
  bool woken = false;
};

ManualClock::ManualClock(std::int64_t wallStartMs) : wallStartMs_(wallStartMs) {}

Task<void> ManualClock::sleepFor(std::chrono::milliseconds duration) {
  return wait(sleepers_, duration);
}

Task<void> ManualClock::limitFor(std::chrono::milliseconds duration) {
  return wait(limits_, duration);
}

Task<void> ManualClock::wait(Waiting& waiting, std::chrono::milliseconds duration) {
  // Shared, because advance() drops the map's reference while this coroutine still needs the timer
  // and the flag.
  auto sleeper = std::make_shared<Sleeper>(co_await asio::this_coro::executor);
  sleeper->timer.expires_at(asio::steady_timer::time_point::max());
  auto entry = waiting.emplace(steady_ + std::max<std::int64_t>(0, duration.count()), sleeper);
  if (duration.count() <= 0) {
    waiting.erase(entry);
    co_return;
  }
  boost::system::error_code ec;
  co_await sleeper->timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
  if (!sleeper->woken) {
    // Cancelled before its deadline: forget the sleeper and report the cancellation.
    for (auto it = waiting.begin(); it != waiting.end(); ++it)
      if (it->second == sleeper) {
        waiting.erase(it);
        break;
      }
    throw boost::system::system_error(asio::error::operation_aborted);
  }
}

void ManualClock::advance(std::chrono::milliseconds by) {
  const auto target = steady_ + by.count();
  for (;;) {
    auto* next = &sleepers_;
    // On equal deadlines the sleeper goes before the limit.
    if (sleepers_.empty() || (!limits_.empty() && limits_.begin()->first < sleepers_.begin()->first))
      next = &limits_;
    if (next->empty() || next->begin()->first > target) break;
    auto [deadline, sleeper] = *next->begin();
    next->erase(next->begin());
    steady_ = std::max(steady_, deadline);
    sleeper->woken = true;
    sleeper->timer.cancel();
  }
  // From 0 with a limit at 50 and a sleeper at 100, advance(80) wakes the limit and leaves
  // nextWakeIn() at 20. Cancelling a timer only queues its coroutine, so on a single-threaded loop
  // a wait that it starts next counts from `target`, not from its old deadline.
  steady_ = target;
}

std::int64_t ManualClock::nextWakeIn() const {
  return sleepers_.empty() ? -1 : sleepers_.begin()->first - steady_;
}

}  // namespace tavrel
