#include "core/page/page_tasks.hpp"

#include <gtest/gtest.h>

#include "core/platform/clock.hpp"
#include "tests/support/run_loop.hpp"

namespace tavrel {
namespace {

using namespace std::chrono_literals;

struct PageTasksTest : ::testing::Test {
  // Waits on the clock, then says whether its answer still mattered.
  Task<void> waitThenApply(PageTasks::Ticket ticket, bool& applied, bool& ended) {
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
    co_return;
  };
  tasks.spawn(fail());
  EXPECT_NO_THROW(test::runReady(io));
}

TEST_F(PageTasksTest, CancelEndsTheTasksAndRestartOnlyStalesTheirTickets) {
  struct Case {
    const char* name;
    void (PageTasks::*end)();
    bool waitCutShort;
  };
  for (auto [name, end, waitCutShort] : std::initializer_list<Case>{
           {"cancel", &PageTasks::cancel, true},
           {"restart", &PageTasks::restart, false},
       }) {
    PageTasks tasks(io.get_executor());
    bool applied = false, ended = false;
    tasks.spawn(waitThenApply(tasks.ticket(), applied, ended));
    test::runReady(io);
    (tasks.*end)();
    test::runReady(io);
    EXPECT_EQ(ended, waitCutShort) << name;
    clock.advance(1000ms);
    test::runReady(io);
    EXPECT_TRUE(ended) << name;
    EXPECT_FALSE(applied) << name;  // whatever it got is dropped

    // Later work runs as usual.
    bool laterApplied = false, laterEnded = false;
    tasks.spawn(waitThenApply(tasks.ticket(), laterApplied, laterEnded));
    test::runReady(io);
    clock.advance(1000ms);
    test::runReady(io);
    EXPECT_TRUE(laterApplied) << name;
  }
}

// A wait run inside another group's task is ended by that group alone: its cancel() ends the
// awaiting task's wait and nothing else of the task, while the task's own group ends it too.
TEST_F(PageTasksTest, AWaitRunInAGroupEndsWithThatGroupOrWithItsTask) {
  struct Case {
    const char* name;
    bool byTheWaitsGroup;
  };
  for (auto [name, byTheWaitsGroup] :
       std::initializer_list<Case>{{"the wait's group", true}, {"the task's group", false}}) {
    PageTasks outer(io.get_executor());
    PageTasks waits(outer);
    bool waited = false, afterwards = false;
    auto task = [&]() -> Task<void> {
      try {
        co_await waits.run(clock.sleepFor(1000ms));
        waited = true;
      } catch (const boost::system::system_error&) {
      }
      afterwards = true;
      co_return;
    };
    outer.spawn(task());
    test::runReady(io);
    EXPECT_EQ(clock.sleepers(), 1u) << name;
    if (byTheWaitsGroup)
      waits.cancel();
    else
      outer.cancel();
    test::runReady(io);
    EXPECT_FALSE(waited) << name;
    EXPECT_TRUE(afterwards) << name;  // the task itself goes on, past its wait
    EXPECT_EQ(clock.sleepers(), 0u) << name;
  }
  // Uncancelled, the wait ends as its task does.
  PageTasks outer(io.get_executor());
  PageTasks waits(outer);
  bool waited = false;
  auto task = [&]() -> Task<void> {
    co_await waits.run(clock.sleepFor(1000ms));
    waited = true;
  };
  outer.spawn(task());
  test::runReady(io);
  clock.advance(1000ms);
  test::runReady(io);
  EXPECT_TRUE(waited);
}

TEST_F(PageTasksTest, PostedWorkRunsLaterUnlessItsTicketsWentStale) {
  auto tasks = std::make_unique<PageTasks>(io.get_executor());
  int runs = 0;
  tasks->post([&] { ++runs; });
  EXPECT_EQ(runs, 0);  // not before the loop turns
  test::runReady(io);
  EXPECT_EQ(runs, 1);
  tasks->post([&] { ++runs; });
  tasks->restart();
  tasks->post([&] { ++runs; });
  tasks.reset();
  test::runReady(io);
  EXPECT_EQ(runs, 1);
}

TEST_F(PageTasksTest, AClosedWindowKeepsWhatItsTasksPointToUntilTheLastOneEnded) {
  auto kept = std::make_shared<int>(0);
  std::weak_ptr<int> watched = kept;
  PageTasks window(io.get_executor());
  auto page = std::make_unique<PageTasks>(window);
  // A task that still reads what it points to after its wait was cut short.
  bool sawItAlive = false, applied = true;
  auto reader = [&](PageTasks::Ticket ticket) -> Task<void> {
    try {
      co_await clock.sleepFor(1000ms);
    } catch (...) {
    }
    sawItAlive = !watched.expired();
    applied = ticket.current();
  };
  page->spawn(reader(page->ticket()));
  bool windowTaskEnded = false, windowTaskApplied = false;
  window.spawn(waitThenApply(window.ticket(), windowTaskApplied, windowTaskEnded));
  test::runReady(io);
  page.reset();  // the page left the screen; its task has not resumed yet
  window.close(std::move(kept));
  EXPECT_FALSE(watched.expired());
  test::runReady(io);
  EXPECT_TRUE(sawItAlive);
  EXPECT_FALSE(applied);
  EXPECT_TRUE(windowTaskEnded);
  EXPECT_FALSE(windowTaskApplied);
  EXPECT_TRUE(watched.expired());  // let go once both had ended
  EXPECT_EQ(clock.sleepers(), 0u);

  bool started = false;
  auto mark = [&]() -> Task<void> {
    started = true;
    co_return;
  };
  window.spawn(mark());
  test::runReady(io);
  EXPECT_FALSE(started);  // a closed window starts nothing
}

TEST_F(PageTasksTest, AWindowClosedWithNothingRunningLetsGoAtOnce) {
  auto kept = std::make_shared<int>(0);
  std::weak_ptr<int> watched = kept;
  PageTasks window(io.get_executor());
  PageTasks page(window);
  window.close(std::move(kept));
  EXPECT_TRUE(watched.expired());
  EXPECT_FALSE(page.ticket().current());
}

}  // namespace
}  // namespace tavrel
