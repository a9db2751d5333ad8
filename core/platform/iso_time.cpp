/*
 * Splits a count of epoch milliseconds into a UTC date and a time of day, printed at fixed width.
 */
#include "core/platform/iso_time.hpp"

#include <chrono>
#include <cstdio>

namespace tavrel {

std::string formatIsoUtc(std::int64_t epochMs) {
  using namespace std::chrono;
  const sys_time<milliseconds> time{milliseconds(epochMs)};
  // Rounds down rather than toward zero, so times before 1970 work: -1 gives
  // 1969-12-31T23:59:59.999Z.
  const auto day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss clock{time - day};
  char text[40];
  std::snprintf(
      text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ", static_cast<int>(date.year()),
      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
      static_cast<long long>(clock.hours().count()), static_cast<long long>(clock.minutes().count()),
      static_cast<long long>(clock.seconds().count()), static_cast<long long>(clock.subseconds().count()));
  return text;
}

}  // namespace tavrel
