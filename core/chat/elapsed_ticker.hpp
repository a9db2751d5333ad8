#pragma once
#include <chrono>
#include <functional>
#include <memory>

#include "core/platform/asio.hpp"
#include "core/platform/clock.hpp"

namespace tavrel {

// The elapsed-seconds ticker of a send in progress: while running it calls `tick` every
// 1000 ms after its start, so that the working row shows the seconds as they pass.
class ElapsedTicker {
 public:
  static constexpr std::chrono::milliseconds kInterval{1000};

  ElapsedTicker(asio::any_io_executor executor, Clock& clock, std::function<void()> tick);
  ~ElapsedTicker();
  ElapsedTicker(const ElapsedTicker&) = delete;
  ElapsedTicker& operator=(const ElapsedTicker&) = delete;

  // Starts again from now (a new start time restarts the count).
  void start();
  void stop();

 private:
  struct Run;
  static Task<void> run(std::shared_ptr<Run> run);

  asio::any_io_executor executor_;
  Clock& clock_;
  std::function<void()> tick_;
  std::shared_ptr<Run> running_;
};

}  // namespace tavrel
