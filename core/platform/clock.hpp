#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>

#include "core/platform/asio.hpp"

namespace tavrel {

// Every wait and every "now" of the core goes through a Clock, so that timers can be tested
// in virtual time on a ManualClock.
class Clock {
 public:
  virtual ~Clock() = default;
  // Wall time in milliseconds since the Unix epoch, for stored texts.
  virtual std::int64_t nowMs() const = 0;
  // Monotonic time in milliseconds, for caches and timers; it stands still while the machine is
  // suspended.
  virtual std::int64_t steadyMs() const = 0;
  // Monotonic time in milliseconds that also counts the time the machine was suspended, for what
  // expires elsewhere meanwhile (a token the service issued).
  virtual std::int64_t sinceBootMs() const = 0;
  // Completes after `duration`; throws boost::system::system_error(operation_aborted) when the
  // awaiting coroutine is cancelled first.
  virtual Task<void> sleepFor(std::chrono::milliseconds duration) = 0;
  // The same wait, as the limit on some other work (a request's timeout) rather than a pause
  // of its own: a ManualClock counts it apart from its sleepers.
  virtual Task<void> limitFor(std::chrono::milliseconds duration) { return sleepFor(duration); }
};

class RealClock final : public Clock {
 public:
  std::int64_t nowMs() const override;
  std::int64_t steadyMs() const override;
  std::int64_t sinceBootMs() const override;
  Task<void> sleepFor(std::chrono::milliseconds duration) override;
};

// A clock that moves only when told. Sleepers (and limits) wake, in deadline order, when
// advance() passes their deadline; the wake-up itself runs on the sleeper's executor.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::int64_t wallStartMs = 1'767'225'600'000);  // 2026-01-01T00:00:00Z
  std::int64_t nowMs() const override { return wallStartMs_ + steady_ + suspended_; }
  std::int64_t steadyMs() const override { return steady_; }
  std::int64_t sinceBootMs() const override { return steady_ + suspended_; }
  Task<void> sleepFor(std::chrono::milliseconds duration) override;
  Task<void> limitFor(std::chrono::milliseconds duration) override;

  void advance(std::chrono::milliseconds by);
  // The machine sleeps for `by`: wall time and the time since boot move on, steady time and its
  // sleepers do not.
  void suspend(std::chrono::milliseconds by) { suspended_ += by.count(); }
  std::size_t sleepers() const { return sleepers_.size(); }
  std::size_t limits() const { return limits_.size(); }
  // Milliseconds until the earliest sleeper (not limit) wakes, or -1 when nobody sleeps.
  std::int64_t nextWakeIn() const;

 private:
  struct Sleeper;
  using Waiting = std::multimap<std::int64_t, std::shared_ptr<Sleeper>>;
  Task<void> wait(Waiting& waiting, std::chrono::milliseconds duration);
  std::int64_t wallStartMs_;
  std::int64_t steady_ = 0;
  std::int64_t suspended_ = 0;
  Waiting sleepers_;
  Waiting limits_;
};

}  // namespace tavrel
