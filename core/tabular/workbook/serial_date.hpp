#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace tavrel::tabular {

// Spreadsheet dates are day numbers: from 1899-12-31 with the fictitious 1900-02-29 as day 60
// (the 1900 system), or from 1904-01-01 (the 1904 system, `workbookPr date1904`).
enum class DateSystem : std::uint8_t { k1900, k1904 };

struct CivilDate {
  int year = 0;
  int month = 0;    // 1-12
  int day = 0;      // 1-31; 0 only for day 0 of the 1900 system ("1/0/1900")
  int weekday = 0;  // 0 = Sunday
};

CivilDate civilDateOf(std::int64_t dayNumber, DateSystem system);

// The last day number that still lies in the year 9999.
std::int64_t lastDayNumber(DateSystem system);

// "YYYY-MM-DD", optionally followed by "T" or " " and "HH:MM[:SS[.fff]]" and a zone ("Z" or
// ±HH:MM, ignored), or "HH:MM[:SS]" alone; gives the day number with the time as its fraction.
std::optional<double> serialFromIsoText(std::string_view text, DateSystem system);

}  // namespace tavrel::tabular
