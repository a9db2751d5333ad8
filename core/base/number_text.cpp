/*
 * Writes doubles as text in three ways: shortest plain digits, a fixed count of decimals, and a
 * locale's own format through ICU. The plain form also serves the other two, for values that are
 * not finite and for ICU failures.
 */
#include "core/base/number_text.hpp"

#include <unicode/numberformatter.h>

#include <charconv>
#include <cmath>

#include "core/base/icu_locale.hpp"

namespace tavrel {

std::string plainNumberText(double value) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : value > 0 ? "Infinity" : "-Infinity";
  if (value == 0) return "0";  // also for -0
  // Plain notation can need over 300 characters, as with 1e308 or 5e-324, so the buffer is sized
  // for that.
  char text[400];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
  return std::string(text, end);
}

std::string fixedNumberText(double value, int digits) {
  if (!std::isfinite(value)) return plainNumberText(value);
  // A double's exact decimal expansion ends within 1100 fraction digits; rounding is done on it.
  char text[1500];
  const auto end =
      std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::fixed, 1100).ptr;
  std::string exact(text, end);
  const auto point = exact.find('.');
  const auto keep = point + (digits > 0 ? digits + 1 : 0);
  // Looks at the first dropped digit: 1.25 with one decimal keeps "1.2", sees the 5 and rounds up.
  // `digits` must stay from 0 to 1099 for that digit to exist.
  const bool roundUp = exact[point + digits + 1] >= '5';
  std::string out = exact.substr(0, keep);
  if (roundUp) {
    int i = static_cast<int>(out.size()) - 1;
    for (; i >= 0; --i) {
      if (out[i] == '.') continue;
      if (out[i] == '9') {
        out[i] = '0';
        continue;
      }
      ++out[i];
      break;
    }
    // The carry ran past the first digit: 9.96 with one decimal goes from "9.9" to "0.0" and then
    // "10.0".
    if (i < 0) out.insert(out.begin(), '1');
  }
  // A value rounded to nothing loses its sign, so -0.04 with one decimal is "0.0".
  const bool zero = out.find_first_not_of("0.") == std::string::npos;
  if (value < 0 && !zero) out.insert(out.begin(), '-');
  return out;
}

std::string localeNumberText(double value, std::string_view locale) {
  UErrorCode status = U_ZERO_ERROR;
  std::string text;
  icu::number::NumberFormatter::withLocale(icuLocaleOf(locale))
      .precision(icu::number::Precision::maxFraction(3))
      .roundingMode(UNUM_ROUND_HALFUP)
      .formatDouble(value, status)
      .toString(status)
      .toUTF8String(text);
  return U_SUCCESS(status) ? text : plainNumberText(value);
}

}  // namespace tavrel
