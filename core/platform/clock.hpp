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
  // Monotonic time in milliseconds, for caches and timers.
  virtual std::int64_t steadyMs() const = 0;
  // Completes after `duration`; throws boost::system::system_error(operation_aborted) when the
  // awaiting coroutine is cancelled first.
  virtual Task<void> sleepFor(std::chrono::milliseconds duration) = 0;
};

class RealClock final : public Clock {
 public:
  std::int64_t nowMs() const override;
  std::int64_t steadyMs() const override;
  Task<void> sleepFor(std::chrono::milliseconds duration) override;
};

// A clock that moves only when told. Sleepers wake, in deadline order, when advance() passes
// their deadline; the wake-up itself runs on the sleeper's executor.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::int64_t wallStartMs = 1'767'225'600'000);  // 2026-01-01T00:00:00Z
  std::int64_t nowMs() const override { return wallStartMs_ + steady_; }
  std::int64_t steadyMs() const override { return steady_; }
  Task<void> sleepFor(std::chrono::milliseconds duration) override;

  void advance(std::chrono::milliseconds by);
  std::size_t sleepers() const { return sleepers_.size(); }
  // Milliseconds until the earliest sleeper wakes, or -1 when nobody sleeps.
  std::int64_t nextWakeIn() const;

 private:
  struct Sleeper;
  std::int64_t wallStartMs_;
  std::int64_t steady_ = 0;
  std::multimap<std::int64_t, std::shared_ptr<Sleeper>> sleepers_;
};

}  // namespace tavrel
