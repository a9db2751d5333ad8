#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace tavrel::tabular {

// The instant (milliseconds since 1970-01-01 UTC) that a date text names, or nothing. Accepted:
//   YYYY-MM                          (the first of the month)
//   YYYY-M-D, YYYY/M/D               (month and day of one or two digits)
//   M/D/YYYY, M/D/YY                 (month first; YY 00-49 is 20YY, 50-99 is 19YY)
//   D-Mon-YYYY, D-Mon-YY             (English month name or its first three letters, any case)
// each optionally followed by a time: "T" or "t" (year-first dates only) or one space, then
//   H:MM[:SS[.fraction]] (the fraction cut to milliseconds), optionally AM or PM (any case,
//   with or without a space before it), optionally a zone Z, +HH, +HHMM or +HH:MM (or with -).
// Fields must be in range (no 31 April, no hour 24). A text without a zone is taken as UTC.
std::optional<std::int64_t> parseDateText(std::string_view text);

}  // namespace tavrel::tabular
