/*
 * Checks a ticker that calls back once a second between start and stop. Time comes from a manual
 * clock, so nothing really waits: a test advances the clock and then runs whatever has become
 * ready on the io_context.
 */
#include "core/chat/elapsed_ticker.hpp"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using namespace std::chrono_literals;

struct ElapsedTickerTest : ::testing::Test {
  void runReady() {
    // A context that has run out of work is stopped, and poll() would then do nothing until it is
    // restarted.
    io.restart();
    io.poll();
  }
  void start() {
    ticker.start();
    runReady();
  }
  // One wake-up at most: a tick sleeps again only once it has run.
  void advance(std::chrono::milliseconds by) {
    clock.advance(by);
    runReady();
  }

  asio::io_context io;
  ManualClock clock;
  int ticks = 0;
  PageTasks window{io.get_executor()};
  ElapsedTicker ticker{window, clock, [this] { ++ticks; }};
};

TEST_F(ElapsedTickerTest, TicksEverySecondUntilStopped) {
  start();
  advance(999ms);
  EXPECT_EQ(ticks, 0);
  advance(1ms);
  EXPECT_EQ(ticks, 1);
  advance(1000ms);
  advance(1000ms);
  EXPECT_EQ(ticks, 3);
  ticker.stop();
  advance(5000ms);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(clock.sleepers(), 0u);
}

// After 1200 ms in all, the second start is just 600 ms old, so there is no tick yet; 400 ms more
// complete its second. The single sleeper shows that the first start's wait is gone.
TEST_F(ElapsedTickerTest, ANewStartCountsFromNow) {
  start();
  advance(600ms);
  start();
  advance(600ms);
  EXPECT_EQ(ticks, 0);
  advance(400ms);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(clock.sleepers(), 1u);
}

}  // namespace
}  // namespace tavrel
