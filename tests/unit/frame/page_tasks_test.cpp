/*
 * Checks how PageTasks ties background work to the life of a screen. Destroying it cancels waiting
 * tasks, makes their tickets stale and stops tasks that have not begun. A manual clock keeps the
 * waiting task asleep until it is cancelled, so no real time passes.
 */
#include "core/frame/page_tasks.hpp"

#include <gtest/gtest.h>

#include "core/platform/clock.hpp"
#include "tests/support/run_loop.hpp"

namespace tavrel {
namespace {

using namespace std::chrono_literals;

struct PageTasksTest : ::testing::Test {
  // Waits on the clock, then says whether its answer still mattered.
  Task<void> waitThenApply(PageTasks::Ticket ticket, bool& applied, bool& ended) {
    // Cancellation arrives as an exception from the sleep. It is swallowed so that ended is set
    // either way.
    try {
      co_await clock.sleepFor(1000ms);
      applied = ticket.current();
    } catch (...) {
    }
    ended = true;
  }
  asio::io_context io;
  ManualClock clock;
};

TEST_F(PageTasksTest, LeavingTheScreenCancelsAndStalesTheWork) {
  bool applied = false, ended = false;
  auto tasks = std::make_unique<PageTasks>(io.get_executor());
  tasks->spawn(waitThenApply(tasks->ticket(), applied, ended));
  test::runReady(io);
  // Proves the task is already asleep, so the reset interrupts a real wait.
  EXPECT_EQ(clock.sleepers(), 1u);
  tasks.reset();
  test::runReady(io);
  EXPECT_TRUE(ended);  // cancelled, not left waiting
  EXPECT_FALSE(applied);
  EXPECT_EQ(clock.sleepers(), 0u);
}

TEST_F(PageTasksTest, WorkSpawnedJustBeforeLeavingNeverStarts) {
  bool started = false;
  auto tasks = std::make_unique<PageTasks>(io.get_executor());
  auto mark = [](bool& flag) -> Task<void> {
    flag = true;
    co_return;
  };
  tasks->spawn(mark(started));
  tasks.reset();
  test::runReady(io);
  EXPECT_FALSE(started);
}

TEST_F(PageTasksTest, AFailureIsContained) {
  PageTasks tasks(io.get_executor());
  auto fail = []() -> Task<void> {
    throw std::runtime_error("broken answer");
    // Not reached, but it makes the lambda a coroutine, so the throw happens inside the task and
    // not at the call.
    co_return;
  };
  tasks.spawn(fail());
  EXPECT_NO_THROW(test::runReady(io));
}

}  // namespace
}  // namespace tavrel
