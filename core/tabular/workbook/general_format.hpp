#pragma once
#include <string>
#include <string_view>

namespace tavrel::tabular {

// Appends `value` as the General number format shows it in a standard-width cell: at most 11
// characters besides the sign, and scientific notation (6 significant digits) for magnitudes
// below 1E-04 or of 12 integer digits and more. Infinities and NaN show as "#NUM!".
void appendGeneral(double value, std::string& out);

// What a number that no cell can hold (infinite, NaN, or past any display) shows as.
inline constexpr std::string_view kNotANumberText = "#NUM!";

}  // namespace tavrel::tabular
