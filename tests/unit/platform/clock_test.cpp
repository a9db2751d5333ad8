#include "core/platform/clock.hpp"

#include <gtest/gtest.h>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <string>
#include <vector>

#include "core/platform/base64.hpp"
#include "core/platform/iso_time.hpp"
#include "core/platform/log.hpp"
#include "tests/support/run_loop.hpp"

namespace tavrel {
namespace {

TEST(ManualClock, WakesSleepersInDeadlineOrderOnlyWhenAdvancedPastThem) {
  asio::io_context io;
  ManualClock clock;
  std::vector<std::string> woke;
  auto sleeper = [&](int ms, std::string name) -> Task<void> {
    co_await clock.sleepFor(std::chrono::milliseconds(ms));
    woke.push_back(name + "@" + std::to_string(clock.steadyMs()));
  };
  asio::co_spawn(io, sleeper(300000, "watcher"), asio::detached);
  asio::co_spawn(io, sleeper(20000, "meter"), asio::detached);
  test::runReady(io);
  EXPECT_EQ(clock.sleepers(), 2u);
  EXPECT_EQ(clock.nextWakeIn(), 20000);

  clock.advance(std::chrono::milliseconds(19999));
  test::runReady(io);
  EXPECT_TRUE(woke.empty());
  clock.advance(std::chrono::milliseconds(1));
  test::runReady(io);
  EXPECT_EQ(woke, (std::vector<std::string>{"meter@20000"}));
  clock.advance(std::chrono::milliseconds(400000));
  test::runReady(io);
  EXPECT_EQ(woke, (std::vector<std::string>{"meter@20000", "watcher@420000"}));
  EXPECT_EQ(clock.sleepers(), 0u);
}

TEST(ManualClock, CancelledSleepFailsAndForgetsTheSleeper) {
  asio::io_context io;
  ManualClock clock;
  asio::cancellation_signal signal;
  std::exception_ptr failure;
  bool done = false;
  asio::co_spawn(io, clock.sleepFor(std::chrono::milliseconds(65000)),
                 asio::bind_cancellation_slot(signal.slot(), [&](std::exception_ptr e) {
                   failure = e;
                   done = true;
                 }));
  test::runReady(io);
  signal.emit(asio::cancellation_type::terminal);
  ASSERT_TRUE(test::runUntil(io, [&] { return done; }));
  EXPECT_TRUE(failure);
  EXPECT_EQ(clock.sleepers(), 0u);
}

TEST(FormatIsoUtc, WritesMillisecondsAndZ) {
  struct Case {
    std::int64_t ms;
    const char* want;
  };
  for (auto [ms, want] : std::initializer_list<Case>{
           {0, "1970-01-01T00:00:00.000Z"},
           {1767225600000, "2026-01-01T00:00:00.000Z"},
           {951782400123, "2000-02-29T00:00:00.123Z"},
           {1798761599999, "2026-12-31T23:59:59.999Z"},
       })
    EXPECT_EQ(formatIsoUtc(ms), want) << ms;
}

TEST(RedactUrl, DropsUserinfoQueryAndFragment) {
  struct Case {
    const char* url;
    const char* want;
  };
  for (auto [url, want] : std::initializer_list<Case>{
           {"https://api.test/api/settings?userId=u1#x", "https://api.test/api/settings"},
           {"https://user:secret@api.test/v1", "https://api.test/v1"},
           {"https://api.test/path@notuser", "https://api.test/path@notuser"},
           {"https://a:b@api.test", "https://api.test"},
       })
    EXPECT_EQ(log::redactUrl(url), want) << url;
}

TEST(Base64, StandardAndUrlAlphabets) {
  struct Case {
    std::string bytes, standard, url;
  };
  for (const auto& [bytes, standard, url] : std::vector<Case>{
           {"", "", ""},
           {"f", "Zg==", "Zg"},
           {"fo", "Zm8=", "Zm8"},
           {"foo", "Zm9v", "Zm9v"},
           {"\xfb\xff?", "+/8/", "-_8_"},
       }) {
    EXPECT_EQ(base64Encode(bytes), standard);
    EXPECT_EQ(base64Decode(standard), bytes);
    EXPECT_EQ(base64UrlEncode(bytes), url);
    EXPECT_EQ(base64UrlDecode(url), bytes);
  }
  for (const char* broken : {"Z", "Zm9v!", "Zm 9v"}) EXPECT_FALSE(base64Decode(broken)) << broken;
}

}  // namespace
}  // namespace tavrel
