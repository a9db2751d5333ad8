/*
 * Converts between spreadsheet day numbers and calendar dates, and reads ISO text into a serial.
 * Both directions pass through a count of days since 1970-01-01, which is shifted by the epoch of
 * the date system; the 1900 system also needs a correction around its fictitious day 60. The text
 * readers share a cursor, `at`, that each successful step moves forward, so they must run in the
 * order of the text.
 */
#include "core/tabular/workbook/serial_date.hpp"

#include <charconv>

namespace tavrel::tabular {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years run from March here, so the leap day comes last and January and February belong to the
  // year before.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

CivilDate civilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take out the leap days before dividing. For the last day of an era, 146096 -
  // 100 + 4 - 1 = 145999, which gives year 399; without the final term it would be 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  CivilDate date;
  date.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  date.year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (date.month <= 2));
  return date;
}

const std::int64_t kEpoch1900 = daysFromCivil(1899, 12, 30);  // day 61 is 1900-03-01
const std::int64_t kEpoch1904 = daysFromCivil(1904, 1, 1);
constexpr std::int64_t kFictitiousLeapDay = 60;

// Needs exactly `digits` characters: "5:" read as two digits stops early and fails. `at` moves
// only on success.
bool readNumber(std::string_view text, std::size_t& at, std::size_t digits, int& value) {
  if (at + digits > text.size()) return false;
  const char* first = text.data() + at;
  auto [end, ec] = std::from_chars(first, first + digits, value);
  if (ec != std::errc() || end != first + digits) return false;
  at += digits;
  return true;
}

bool expect(std::string_view text, std::size_t& at, char c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

// "HH:MM[:SS[.fff]]" from `at`, as a fraction of a day.
std::optional<double> readTime(std::string_view text, std::size_t& at) {
  int hour = 0, minute = 0, second = 0;
  if (!readNumber(text, at, 2, hour) || !expect(text, at, ':') || !readNumber(text, at, 2, minute))
    return std::nullopt;
  double fraction = 0;
  if (expect(text, at, ':')) {
    if (!readNumber(text, at, 2, second)) return std::nullopt;
    if (expect(text, at, '.')) {
      double scale = 0.1;
      for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, scale /= 10)
        fraction += (text[at] - '0') * scale;
    }
  }
  // Hour 24 is accepted, so "24:00" gives 1.0, the start of the next day.
  if (hour > 24 || minute > 59 || second > 59) return std::nullopt;
  return ((hour * 60.0 + minute) * 60.0 + second + fraction) / 86400.0;
}

// Must match all that is left of the text, so trailing characters make the parse fail.
bool isZone(std::string_view rest) {
  return rest.empty() || rest == "Z" ||
         (rest.size() == 6 && (rest[0] == '+' || rest[0] == '-') && rest[3] == ':');
}

}  // namespace

CivilDate civilDateOf(std::int64_t dayNumber, DateSystem system) {
  CivilDate date;
  if (system == DateSystem::k1904) {
    date = civilFromDays(kEpoch1904 + dayNumber);
    date.weekday = static_cast<int>((dayNumber % 7 + 5) % 7);  // 1904-01-01 was a Friday
    return date;
  }
  if (dayNumber < kFictitiousLeapDay) {
    // The epoch fits day 61 onwards, so earlier days need one more: day 1 becomes 1899-12-30 plus
    // 2, or 1900-01-01.
    date = dayNumber == 0 ? CivilDate{1900, 1, 0, 0} : civilFromDays(kEpoch1900 + dayNumber + 1);
  } else if (dayNumber == kFictitiousLeapDay) {
    date = CivilDate{1900, 2, 29, 0};
  } else {
    date = civilFromDays(kEpoch1900 + dayNumber);
  }
  // The fictitious leap day shifts every earlier weekday by one: day 1 counts as a Sunday.
  date.weekday = static_cast<int>((dayNumber % 7 + 6) % 7);
  return date;
}

std::int64_t lastDayNumber(DateSystem system) {
  return daysFromCivil(9999, 12, 31) - (system == DateSystem::k1904 ? kEpoch1904 : kEpoch1900);
}

std::optional<double> serialFromIsoText(std::string_view text, DateSystem system) {
  std::size_t at = 0;
  // A colon in third place means a time alone, as a date has a year digit there.
  if (text.size() >= 3 && text[2] == ':') {
    auto time = readTime(text, at);
    if (!time || !isZone(text.substr(at))) return std::nullopt;
    return time;
  }
  int year = 0, month = 0, day = 0;
  if (!readNumber(text, at, 4, year) || !expect(text, at, '-') || !readNumber(text, at, 2, month) ||
      !expect(text, at, '-') || !readNumber(text, at, 2, day))
    return std::nullopt;
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  const std::int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  // A day past the month's end rolls into the next month, so comparing months is enough.
  if (civilFromDays(days).month != month) return std::nullopt;  // 2023-02-30 and the like
  double serial = 0;
  if (system == DateSystem::k1904) {
    serial = static_cast<double>(days - kEpoch1904);
  } else {
    serial = static_cast<double>(days - kEpoch1900);
    // 1900-02-28 lies 60 days after the epoch and becomes 59, while 1900-03-01 stays 61.
    if (serial < 61) --serial;  // before the fictitious leap day
  }
  // Tested before the time is added, so that "24:00" can't lift a date before day 0 into range.
  if (serial < 0) return std::nullopt;
  if (at < text.size() && (text[at] == 'T' || text[at] == ' ')) {
    ++at;
    auto time = readTime(text, at);
    if (!time) return std::nullopt;
    serial += *time;
  }
  if (!isZone(text.substr(at))) return std::nullopt;
  return serial;
}

}  // namespace tavrel::tabular
