#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace tavrel::tabular {

// A cell read as a number: grouping commas, white space, parentheses, $ € £ ¥ and % are
// ignored wherever they stand; what remains must be -?digits(.digits)?. A text wrapped in
// parentheses gives the negative value. 1,234.50 → 1234.5, (1,200) → -1200, 12% → 12.
std::optional<double> parseNumericValue(std::string_view text);

// A cell read as a date (milliseconds since 1970-01-01 UTC): only texts holding "-" or "/" that
// are not plain numbers, as parseDateText reads them.
std::optional<std::int64_t> parseDateValue(std::string_view text);

// true, false, yes or no in any letter case, after trimming.
bool isBooleanText(std::string_view text);

}  // namespace tavrel::tabular
