#pragma once
#include <chrono>
#include <functional>

#include "core/page/page_tasks.hpp"
#include "core/platform/asio.hpp"
#include "core/platform/clock.hpp"

namespace tavrel {

// The elapsed-seconds ticker of a send in progress: while running it calls `tick` every
// 1000 ms after its start, so that the working row shows the seconds as they pass.
class ElapsedTicker {
 public:
  static constexpr std::chrono::milliseconds kInterval{1000};

  // Its run is a task inside `window`'s tasks.
  ElapsedTicker(PageTasks& window, Clock& clock, std::function<void()> tick);
  ElapsedTicker(const ElapsedTicker&) = delete;
  ElapsedTicker& operator=(const ElapsedTicker&) = delete;

  // Starts again from now (a new start time restarts the count).
  void start();
  void stop();

 private:
  Task<void> run(PageTasks::Ticket ticket);

  Clock& clock_;
  std::function<void()> tick_;
  PageTasks runs_;  // the one run; stopping cancels its wait, and destroying the ticker stops it
};

}  // namespace tavrel
