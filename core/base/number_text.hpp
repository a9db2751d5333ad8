#pragma once
#include <string>
#include <string_view>

namespace tavrel {

// Numbers written the way the interface writes them.

// The shortest text that reads back as `value`, in plain notation (69.9, 70, 1250000).
std::string plainNumberText(double value);
// `value` with exactly `digits` decimals, halves rounded away from zero on the exact value
// (1.25 with one decimal gives "1.3", 2.5 with none "3").
std::string fixedNumberText(double value, int digits);
// `value` in the number format of `locale` (a BCP 47 tag): its grouping and decimal signs, at most
// three decimals. An unknown locale falls back to "en-US".
std::string localeNumberText(double value, std::string_view locale);

}  // namespace tavrel
