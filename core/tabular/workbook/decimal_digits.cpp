/*
 * Turns a double into decimal digits through to_chars and rounds those digits as text, so no
 * scaling by powers of ten adds a binary error. Trailing zeros are removed after each step, so
 * count covers significant digits and zero ends up with none.
 */
#include "core/tabular/workbook/decimal_digits.hpp"

#include <charconv>

namespace tavrel::tabular {

namespace {

constexpr int kSpreadsheetPrecision = 15;

// Reads to_chars' scientific form "d.ddde±x" into digits and point.
DecimalDigits fromScientific(const char* first, const char* last) {
  DecimalDigits number;
  const char* p = first;
  for (; p != last && *p != 'e'; ++p)
    if (*p != '.') number.digits[number.count++] = *p;
  int exponent = 0;
  // from_chars rejects a leading plus, so it is skipped.
  if (p != last) std::from_chars(p + 1 + (p[1] == '+'), last, exponent);
  // "1.25e+01" gives the digits 125 and exponent 1, so point is 2: 0.125 × 10^2.
  number.point = exponent + 1;
  while (number.count > 0 && number.digits[number.count - 1] == '0') --number.count;
  if (number.count == 0) number.point = 0;
  return number;
}

void roundAt(DecimalDigits& number, int keep) {
  if (keep >= number.count) return;
  if (keep < 0) {
    number.count = 0;
    number.point = 0;
    return;
  }
  // keep may be 0 here: 0.7 rounded to no decimals has no digit left, but the 7 carries and gives
  // 1.
  const bool up = number.digits[keep] >= '5';
  number.count = keep;
  if (up) {
    int i = keep - 1;
    while (i >= 0 && number.digits[i] == '9') --i;
    // Every kept digit was 9, so 99.96 with one decimal becomes a single 1 with the point moved
    // up: 100.
    if (i < 0) {
      number.digits[0] = '1';
      number.count = 1;
      ++number.point;
      return;
    }
    ++number.digits[i];
    number.count = i + 1;
  }
  while (number.count > 0 && number.digits[number.count - 1] == '0') --number.count;
  if (number.count == 0) number.point = 0;
}

}  // namespace

DecimalDigits decimalDigitsOf(double magnitude) {
  char buffer[40];
  // The shortest form that reads back is exact when it has at most 15 digits; otherwise the
  // spreadsheet's 15 significant digits are what it shows.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
  DecimalDigits number = fromScientific(buffer, result.ptr);
  if (number.count > kSpreadsheetPrecision) {
    result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific,
                           kSpreadsheetPrecision - 1);
    number = fromScientific(buffer, result.ptr);
  }
  return number;
}

void roundToDecimals(DecimalDigits& number, int decimals) {
  roundAt(number, number.point + decimals);
}

void roundToSignificant(DecimalDigits& number, int significant) {
  roundAt(number, significant);
}

}  // namespace tavrel::tabular
