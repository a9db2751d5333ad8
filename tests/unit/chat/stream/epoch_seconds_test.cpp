/*
 * Feeds toEpochSeconds JSON values of several kinds and expects Unix seconds, with 0 for input
 * that cannot be read as a time. One table covers results that do not depend on the machine. A
 * second test changes the process time zone, since date and time texts without an offset are read
 * as local time.
 */
#include "core/chat/stream/epoch_seconds.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace tavrel {
namespace {

TEST(ToEpochSeconds, NumbersTextsAndDates) {
  struct Case {
    json in;
    double want;
  };
  // 1e12 still counts as seconds, while 1700000000499 is taken as milliseconds and rounded to
  // 1700000000. Hour 24 is the next midnight.
  for (const auto& [in, want] : std::initializer_list<Case>{
           {nullptr, 0},
           {"", 0},
           {1700000000, 1700000000},
           {1700000000.25, 1700000000.25},
           {1e12, 1e12},
           {1700000000499.0, 1700000000},
           {1700000000500.0, 1700000001},
           {"1700000000500", 1700000001},
           {" 1700000000 ", 1700000000},
           {"+1.5e3", 1500},
           {".5", 0.5},
           {"2023-11-14T22:13:20Z", 1700000000},
           {"2023-11-14T22:13:20.500Z", 1700000001},
           {"2023-11-14T22:13:20.499+00:00", 1700000000},
           {"2023-11-15T00:13:20+02:00", 1700000000},
           {"2023-11-14T17:13:20-0500", 1700000000},
           {"2023-11-14", 1699920000},
           {"2023-11", 1698796800},
           {"2024-02-29", 1709164800},
           {"1969-12-31T23:59:59Z", -1},
           {"2023-02-29", 0},
           {"2023-13-01", 0},
           {"2023-11-14T25:00Z", 0},
           {"2023-11-14T24:00:00Z", 1700006400},
           {"yesterday", 0},
           {"12px", 0},
           {"   ", 0},
           {"Infinity", 0},
           {"1e400", 0},
           {true, 0},
           {json::array({1}), 0},
       })
    EXPECT_EQ(toEpochSeconds(in), want) << in.dump();
}

TEST(ToEpochSeconds, DateAndTimeWithoutOffsetIsLocalTime) {
  const char* saved = std::getenv("TZ");
  // Copied because setenv may invalidate the text that getenv points to.
  const std::string previous = saved ? saved : "";
  setenv("TZ", "UTC-3", 1);  // three hours east of UTC
  tzset();
  // 01:13:20 less three hours is 22:13:20 UTC the day before.
  EXPECT_EQ(toEpochSeconds("2023-11-15T01:13:20"), 1700000000);
  EXPECT_EQ(toEpochSeconds("2023-11-15 01:13:20"), 1700000000);
  EXPECT_EQ(toEpochSeconds("2023-11-15"), 1700006400);  // a date alone stays UTC
  // An unset TZ and an empty one mean different zones, so unset is restored as unset.
  if (saved)
    setenv("TZ", previous.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace tavrel
