/*
 * Turns a JSON time value into seconds since 1970. Text is tried first as a number, which then
 * shares the scaling of JSON numbers, and only then as a date. Both text readers must consume the
 * whole trimmed text, so trailing characters make them refuse it. A result of 0 can mean either
 * the epoch itself or a value that could not be read.
 */
#include "core/chat/stream/epoch_seconds.hpp"

#include <charconv>
#include <cmath>
#include <ctime>
#include <optional>
#include <string_view>

#include "core/base/white_space.hpp"

namespace tavrel {
namespace {

// Rounds to the nearest whole number, halves upwards, as scripts round.
double roundHalfUp(double x) {
  // Differs from std::round on negative halves: -2.5 gives -2 here, not -3.
  const double down = std::floor(x);
  return x - down >= 0.5 ? down + 1 : down;
}

double secondsOfNumber(double number) {
  if (!std::isfinite(number)) return 0;
  // Only the millisecond branch rounds: 1700000000500 becomes 1700000001, while 1700000000.5 keeps
  // its fraction. Exactly 10^12 still counts as seconds.
  return number > 1e12 ? roundHalfUp(number / 1000) : number;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// A decimal number with optional sign, fraction and exponent, between white space.
std::optional<double> numberOfText(std::string_view text) {
  text = trimWhiteSpace(text);
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    return i - start;
  };
  // The shape is checked by hand because from_chars alone would also accept "inf" and "nan".
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t mantissaDigits = digits();
  // Digits on both sides of the point are counted together, so "5." and ".5" pass but "." does
  // not.
  if (i < text.size() && text[i] == '.') ++i, mantissaDigits += digits();
  if (mantissaDigits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  // from_chars does not accept a leading plus sign.
  if (text.front() == '+') text.remove_prefix(1);
  double number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error == std::errc::result_out_of_range) return std::nullopt;  // not a finite number
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

// `month` must be 1 to 12, as it indexes the table. 2000 is a leap year, 1900 is not.
int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
long long daysFromCivil(long long year, int month, int day) {
  // Years are counted from March, which puts the leap day at the end; January and February belong
  // to the year before.
  year -= month <= 2;
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const long long yearOfEra = year - era * 400;
  // With March as month 0, the formula gives the days before the month: for April, (153 * 1 + 2) /
  // 5 = 31.
  const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // An era of 400 years has 146097 days. For 1970-01-01 the era is 4 and dayOfEra 135080, so
  // 584388 + 135080 - 719468 = 0.
  return era * 146097 + dayOfEra - 719468;
}

// Milliseconds since 1970 of an ISO 8601 date and time: YYYY[-MM[-DD]], then optionally
// "T" or a space and HH:mm[:ss[.fraction]], then optionally Z, ±HH:mm or ±HHmm.
std::optional<double> millisecondsOfDate(std::string_view text) {
  text = trimWhiteSpace(text);
  std::size_t i = 0;
  // Reads exactly `width` digits and moves `i` past them; after a failure `i` may stand midway, so
  // the callers give up.
  auto number = [&](std::size_t width) -> std::optional<int> {
    if (text.size() - i < width) return std::nullopt;
    int value = 0;
    for (std::size_t end = i + width; i < end; ++i) {
      if (!isDigit(text[i])) return std::nullopt;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  auto skip = [&](char c) { return i < text.size() && text[i] == c ? (++i, true) : false; };

  const auto year = number(4);
  if (!year) return std::nullopt;
  int month = 1, day = 1, hour = 0, minute = 0, second = 0;
  double fraction = 0;
  if (skip('-')) {
    const auto m = number(2);
    if (!m || *m < 1 || *m > 12) return std::nullopt;
    month = *m;
    if (skip('-')) {
      const auto d = number(2);
      if (!d || *d < 1 || *d > daysInMonth(*year, month)) return std::nullopt;
      day = *d;
    }
  }
  const bool hasTime = skip('T') || skip(' ');
  if (hasTime) {
    const auto h = number(2);
    if (!h || !skip(':')) return std::nullopt;
    const auto m = number(2);
    if (!m || *h > 24 || *m > 59) return std::nullopt;
    hour = *h, minute = *m;
    if (skip(':')) {
      const auto s = number(2);
      if (!s || *s > 59) return std::nullopt;
      second = *s;
      if (skip('.')) {
        double scale = 0.1;
        const std::size_t start = i;
        for (; i < text.size() && isDigit(text[i]); ++i, scale /= 10) fraction += (text[i] - '0') * scale;
        if (i == start) return std::nullopt;
      }
    }
    // Hour 24 is allowed only as 24:00:00, which counts as midnight of the following day.
    if (hour == 24 && (minute != 0 || second != 0 || fraction != 0)) return std::nullopt;
  }
  std::optional<int> offsetMinutes;
  if (skip('Z')) {
    offsetMinutes = 0;
  } else if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (!hasTime) return std::nullopt;
    const int sign = text[i++] == '-' ? -1 : 1;
    const auto h = number(2);
    skip(':');
    const auto m = number(2);
    if (!h || !m || *h > 23 || *m > 59) return std::nullopt;
    // Minutes east of UTC, subtracted below: 02:00+02:00 gives 120 and so 00:00 UTC.
    offsetMinutes = sign * (*h * 60 + *m);
  }
  if (i != text.size()) return std::nullopt;

  // Digits past the millisecond are cut, not rounded: .9996 gives 999.
  const double milliseconds = std::floor(fraction * 1000);
  if (!hasTime || offsetMinutes) {
    const long long days = daysFromCivil(*year, month, day);
    const long long seconds =
        days * 86400 + hour * 3600 + minute * 60 + second - offsetMinutes.value_or(0) * 60;
    return static_cast<double>(seconds) * 1000 + milliseconds;
  }
  std::tm local{};
  local.tm_year = *year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // A negative value lets mktime work out whether daylight saving time applies at that local time.
  local.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&local);
  if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<double>(seconds) * 1000 + milliseconds;
}

}  // namespace

double toEpochSeconds(const json& value) {
  if (value.is_number()) return secondsOfNumber(value.get<double>());
  if (!value.is_string()) return 0;
  const auto& text = value.get_ref<const std::string&>();
  if (text.empty()) return 0;
  // Numbers come first, so the text "2024" means 2024 seconds, not the year.
  if (const auto number = numberOfText(text)) return secondsOfNumber(*number);
  const auto milliseconds = millisecondsOfDate(text);
  return milliseconds ? roundHalfUp(*milliseconds / 1000) : 0;
}

}  // namespace tavrel
