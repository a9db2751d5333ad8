#pragma once
#include <array>

namespace tavrel::tabular {

// A non-negative number as decimal digits, at most 15 significant digits as spreadsheets keep
// them: value = 0.d1d2d3… × 10^point. Zero has no digits.
struct DecimalDigits {
  std::array<char, 24> digits{};
  int count = 0;
  int point = 0;

  bool isZero() const { return count == 0; }
  // The digit at `index` counted from the first significant one ('0' outside them).
  char at(int index) const { return index >= 0 && index < count ? digits[index] : '0'; }
};

// `magnitude` must be finite and not negative.
DecimalDigits decimalDigitsOf(double magnitude);

// Half away from zero, like the spreadsheet's display.
void roundToDecimals(DecimalDigits& number, int decimals);
void roundToSignificant(DecimalDigits& number, int significant);

}  // namespace tavrel::tabular
