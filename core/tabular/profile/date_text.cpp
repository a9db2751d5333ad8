/*
 * Reads a whole text as one of several date forms, with an optional time and zone, and turns it
 * into a millisecond count. A forward-only cursor consumes the characters while the form readers
 * fill a shared set of fields. The year-first, month-first and named-month readers are tried in
 * turn, each from a fresh cursor and fresh fields, and the time reader then takes what is left.
 * Syntax is settled before ranges are checked, and the calendar arithmetic runs last because it
 * relies on valid fields.
 */
#include "core/tabular/profile/date_text.hpp"

#include <array>

namespace tavrel::tabular {

namespace {

// The zero defaults make a date without a time midnight UTC.
struct DateTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  int offsetMinutes = 0;  // east of UTC
};

// Keeps at_ within the text. A failed number or fraction may already have moved the cursor and
// written its result, whereas monthName, isoDate and word move it only on success.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool done() const { return at_ == text_.size(); }
  // The '\0' given at the end is neither digit nor sign, so readers need no end check of their
  // own. For the same reason take must not be called with '\0': it would match at the end and step
  // past it.
  char peek() const { return done() ? '\0' : text_[at_]; }
  bool take(char c) {
    if (peek() != c) return false;
    ++at_;
    return true;
  }
  // A run of minDigits to maxDigits digits (as many as there are), with its length.
  bool number(int minDigits, int maxDigits, int& value, int* length = nullptr) {
    int count = 0;
    value = 0;
    while (count < maxDigits && isDigit(peek())) {
      value = value * 10 + (text_[at_++] - '0');
      ++count;
    }
    if (length != nullptr) *length = count;
    // A further digit means the run was longer than maxDigits, so "123" fails as a day instead of
    // being read as 12.
    return count >= minDigits && !isDigit(peek());
  }
  // A fraction of a second: its first three digits as milliseconds, the rest ignored.
  bool fraction(int& millisecond) {
    int count = 0;
    millisecond = 0;
    for (; isDigit(peek()); ++count, ++at_)
      if (count < 3) millisecond = millisecond * 10 + (text_[at_] - '0');
    // Short fractions are scaled up: ".5" gives 5, then 50, then 500 milliseconds.
    for (int padding = count; padding < 3; ++padding) millisecond *= 10;
    return count > 0;
  }
  // An English month name or its three-letter abbreviation, any letter case.
  bool monthName(int& month) {
    static constexpr std::array<std::string_view, 12> kNames = {
        "january", "february", "march",     "april",   "may",      "june",
        "july",    "august",   "september", "october", "november", "december"};
    std::size_t end = at_;
    while (end < text_.size() && isLetter(text_[end])) ++end;
    // The whole run of letters must match, so "sept" is refused although it starts with "sep".
    const std::string_view word = text_.substr(at_, end - at_);
    for (std::size_t index = 0; index < kNames.size(); ++index) {
      if (equalsLower(word, kNames[index]) || equalsLower(word, kNames[index].substr(0, 3))) {
        month = static_cast<int>(index) + 1;
        at_ = end;
        return true;
      }
    }
    return false;
  }
  // YYYY-MM-DD at the cursor, read at fixed positions: the most common date text by far.
  bool isoDate(DateTime& t) {
    const std::string_view date = text_.substr(at_, 10);
    if (date.size() < 10 || date[4] != '-' || date[7] != '-') return false;
    for (const std::size_t digit : {0, 1, 2, 3, 5, 6, 8, 9})
      if (!isDigit(date[digit])) return false;
    if (at_ + 10 < text_.size() && isDigit(text_[at_ + 10])) return false;
    const auto two = [&](std::size_t at) { return (date[at] - '0') * 10 + (date[at + 1] - '0'); };
    t.year = two(0) * 100 + two(2);
    t.month = two(5);
    t.day = two(8);
    at_ += 10;
    return true;
  }
  bool word(std::string_view lower) {
    if (!equalsLower(text_.substr(at_, lower.size()), lower)) return false;
    at_ += lower.size();
    return true;
  }

 private:
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }
  static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool equalsLower(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
      if ((text[i] | 0x20) != lower[i]) return false;
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

int fullYear(int year, int digits) {
  // The number of digits written decides, not the value: "0049" stays year 49, while "49" becomes
  // 2049.
  if (digits == 4) return year;
  return year < 50 ? 2000 + year : 1900 + year;
}

// YYYY-MM, or YYYY-M-D / YYYY/M/D.
bool yearFirstDate(Cursor& c, DateTime& t) {
  if (c.isoDate(t)) return true;
  if (!c.number(4, 4, t.year)) return false;
  const char separator = c.peek();
  if (separator != '-' && separator != '/') return false;
  c.take(separator);
  int monthDigits = 0;
  if (!c.number(1, 2, t.month, &monthDigits)) return false;
  // Only a dash and a two-digit month may end the text here; "2024-5" and "2024/05" go on to need
  // a day and fail.
  if (c.done() && separator == '-' && monthDigits == 2) {
    t.day = 1;
    return true;
  }
  return c.take(separator) && c.number(1, 2, t.day);
}

// M/D/YYYY or M/D/YY.
bool monthFirstDate(Cursor& c, DateTime& t) {
  int yearDigits = 0;
  // Reading two to four digits also lets three through, hence the extra test, which must come
  // after number has set yearDigits.
  if (!(c.number(1, 2, t.month) && c.take('/') && c.number(1, 2, t.day) && c.take('/') &&
        c.number(2, 4, t.year, &yearDigits) && yearDigits != 3))
    return false;
  t.year = fullYear(t.year, yearDigits);
  return true;
}

// D-Mon-YYYY or D-Mon-YY.
bool namedMonthDate(Cursor& c, DateTime& t) {
  int yearDigits = 0;
  if (!(c.number(1, 2, t.day) && c.take('-') && c.monthName(t.month) && c.take('-') &&
        c.number(2, 4, t.year, &yearDigits) && yearDigits != 3))
    return false;
  t.year = fullYear(t.year, yearDigits);
  return true;
}

bool zone(Cursor& c, DateTime& t) {
  if (c.take('Z') || c.take('z')) return true;
  const char sign = c.peek();
  // Nothing is consumed here; stray characters are caught by the done() check in time.
  if (sign != '+' && sign != '-') return true;  // no zone: UTC
  c.take(sign);
  int hours = 0, minutes = 0, digits = 0;
  if (!c.number(2, 4, hours, &digits) || digits == 3) return false;
  // "+0530" arrives as 530 and splits into 5 hours and 30 minutes.
  if (digits == 4) {
    minutes = hours % 100;
    hours /= 100;
  } else if (c.take(':') && !c.number(2, 2, minutes)) {
    return false;
  }
  if (hours > 23 || minutes > 59) return false;
  t.offsetMinutes = (sign == '+' ? 1 : -1) * (hours * 60 + minutes);
  return true;
}

bool time(Cursor& c, DateTime& t) {
  if (!(c.number(1, 2, t.hour) && c.take(':') && c.number(2, 2, t.minute))) return false;
  if (c.take(':')) {
    if (!c.number(2, 2, t.second)) return false;
    if (c.take('.') && !c.fraction(t.millisecond)) return false;
  }
  // A space is accepted only before AM or PM, so "10:00 +02" is refused.
  const bool spaced = c.take(' ');
  const bool am = c.word("am"), pm = !am && c.word("pm");
  if (am || pm) {
    if (t.hour < 1 || t.hour > 12) return false;
    // The remainder turns 12 into 0 first: 12 AM gives 0, 12 PM gives 12 and 1 PM gives 13.
    t.hour = t.hour % 12 + (pm ? 12 : 0);
  } else if (spaced) {
    return false;
  }
  return zone(c, t) && c.done();
}

bool isLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

bool inRange(const DateTime& t) {
  // The month test must come before daysInMonth, which uses the month as an array index.
  return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= daysInMonth(t.year, t.month) &&
         t.hour <= 23 && t.minute <= 59 && t.second <= 59;
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian calendar).
std::int64_t daysFromCivil(int year, int month, int day) {
  // Years are counted from March, which puts the leap day at the end. For 1970-01-01, y is 1969,
  // era 4, yearOfEra 369, dayOfYear 306 and dayOfEra 135080; 4 * 146097 + 135080 - 719468 is 0.
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yearOfEra = y - era * 400;
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return static_cast<std::int64_t>(era) * 146097 + dayOfEra - 719468;
}

// Subtracting the offset leads to UTC: 01:00 at +01:00 on 1970-01-01 gives 0. The 64-bit day count
// keeps the whole calculation in 64 bits.
std::int64_t instantOf(const DateTime& t) {
  const std::int64_t minutes =
      (daysFromCivil(t.year, t.month, t.day) * 24 + t.hour) * 60 + t.minute - t.offsetMinutes;
  return (minutes * 60 + t.second) * 1000 + t.millisecond;
}

}  // namespace

std::optional<std::int64_t> parseDateText(std::string_view text) {
  DateTime t;
  Cursor c(text);
  bool yearFirst = yearFirstDate(c, t);
  if (!yearFirst) {
    // A failed attempt leaves traces: "3-Jan-2024" has already put 3 in the year and moved the
    // cursor.
    t = DateTime{};
    c = Cursor(text);
    if (!monthFirstDate(c, t)) {
      t = DateTime{};
      c = Cursor(text);
      if (!namedMonthDate(c, t)) return std::nullopt;
    }
  }
  const bool timeFollows = c.take(' ') || (yearFirst && (c.take('T') || c.take('t')));
  if (timeFollows ? !time(c, t) : !c.done()) return std::nullopt;
  // Must precede instantOf, which would silently carry 31 April over into 1 May.
  if (!inRange(t)) return std::nullopt;
  return instantOf(t);
}

}  // namespace tavrel::tabular
