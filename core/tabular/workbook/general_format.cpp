/*
 * Shows a number in the 11 characters of a standard cell. Whole numbers of up to 11 digits are
 * printed as integers; others go through decimal digits and are rounded to the decimals that fit.
 * Very small and very large ones take scientific form.
 */
#include "core/tabular/workbook/general_format.hpp"

#include <charconv>
#include <cmath>

#include "core/tabular/workbook/decimal_digits.hpp"

namespace tavrel::tabular {

namespace {

constexpr int kCellWidth = 11;
constexpr int kSmallestPlainExponent = -4;  // 0.0001 is shown plain, 0.00001 as 1E-05
constexpr int kScientificDigits = 6;
constexpr double kLargestPlainInteger = 99999999999;  // 11 digits

void appendScientific(DecimalDigits number, std::string& out) {
  roundToSignificant(number, kScientificDigits);
  // point puts the first digit after the decimal point, so the exponent is one less: 0.25 × 10^6
  // is 2.5E+05.
  const int exponent = number.point - 1;
  out += number.digits[0];
  if (number.count > 1) {
    out += '.';
    out.append(number.digits.data() + 1, number.count - 1);
  }
  out += exponent < 0 ? "E-" : "E+";
  const int magnitude = std::abs(exponent);
  if (magnitude < 10) out += '0';
  out += std::to_string(magnitude);
}

void appendPlain(const DecimalDigits& number, std::string& out) {
  if (number.point <= 0) {
    out += "0.";
    // 0.00123 has the digits 123 and point -2, which gives two zeros here.
    out.append(-number.point, '0');
    out.append(number.digits.data(), number.count);
    return;
  }
  for (int i = 0; i < number.point; ++i) out += number.at(i);
  if (number.count > number.point) {
    out += '.';
    out.append(number.digits.data() + number.point, number.count - number.point);
  }
}

}  // namespace

void appendGeneral(double value, std::string& out) {
  if (!std::isfinite(value)) {
    out += kNotANumberText;
    return;
  }
  if (std::fabs(value) <= kLargestPlainInteger && std::trunc(value) == value) {
    char buffer[16];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value)).ptr;
    out.append(buffer, end);
    return;
  }
  if (value < 0) out += '-';
  DecimalDigits number = decimalDigitsOf(std::fabs(value));
  const int exponent = number.point - 1;
  if (exponent < kSmallestPlainExponent || exponent >= kCellWidth) return appendScientific(number, out);
  // The decimal point takes one of the cell's characters; "0." two.
  const int decimals = exponent >= 0 ? kCellWidth - 1 - number.point : kCellWidth - 2;
  // 12.3456789012 has point 2, which leaves 8 decimals and shows as 12.3456789.
  DecimalDigits rounded = number;
  roundToDecimals(rounded, decimals < 0 ? 0 : decimals);
  // Rounding can add a digit: 99999999999.9 becomes 100000000000, too wide for the cell, and is
  // shown as 1E+11.
  if (rounded.point > kCellWidth) return appendScientific(number, out);
  appendPlain(rounded, out);
}

}  // namespace tavrel::tabular
