/*
 * Reads the text of a table cell as a number, a date or a yes/no word. Each of the three public
 * functions trims white space first and works alone, keeping no state between calls. The number
 * reader scans the text once and turns to from_chars only when there are more digits than it can
 * combine exactly.
 */
#include "core/chat/profile/cell_values.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/chat/csv/white_space.hpp"
#include "core/chat/profile/date_text.hpp"

namespace tavrel {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// -?digits(.digits)?
bool isPlainNumber(std::string_view text) {
  std::size_t at = text.starts_with('-') ? 1 : 0;
  // Advances the shared position past a run of digits and tells whether there was at least one, so
  // "1." and ".5" both fail.
  const auto digits = [&] {
    const std::size_t start = at;
    while (at < text.size() && isDigit(text[at])) ++at;
    return at > start;
  };
  if (!digits()) return false;
  if (at == text.size()) return true;
  return text[at++] == '.' && digits() && at == text.size();
}

// Length of the decoration (grouping, white space, parenthesis, currency or percent sign) that
// starts at text[at], or 0.
std::size_t decorationLengthAt(std::string_view text, std::size_t at) {
  switch (text[at]) {
    case '(':
    case ')':
    case ',':
    case '$':
    case '%': return 1;
    default: break;
  }
  for (const std::string_view sign : {"\xE2\x82\xAC", "\xC2\xA3", "\xC2\xA5"})  // € £ ¥
    if (text.substr(at, sign.size()) == sign) return sign.size();
  return whiteSpaceLengthAt(text, at);
}

// A number of more digits than a double holds exactly, read with from_chars.
std::optional<double> longNumberValue(std::string_view text) {
  // The caller has already checked the order of sign, digits and point, so only the decorations
  // have to be dropped here. A value outside the range of a double gives nothing.
  std::string number;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t decoration = decorationLengthAt(text, at);
    if (decoration == 0) number += text[at++];
    at += decoration;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<double> parseNumericValue(std::string_view text) {
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  constexpr int kExactDigits = 15;
  const std::string_view trimmed = trimWhiteSpace(text);
  if (trimmed.empty()) return std::nullopt;
  // Accounting style: "(1,234.50)" stands for -1234.5.
  const bool parenthesised = trimmed.front() == '(' && trimmed.back() == ')';
  // One scan that skips the decorations and checks that the rest reads -?digits(.digits)?,
  // gathering the digits on the way.
  enum class Part { Start, Sign, Whole, Point, Fraction } part = Part::Start;
  std::uint64_t digits = 0;
  int digitCount = 0, fractionDigits = 0;
  bool negative = false;
  // Decorations leave `part` unchanged, so the digits after a comma continue the same number:
  // "1,234" stays in Whole throughout.
  for (std::size_t at = 0; at < trimmed.size();) {
    if (isDigit(trimmed[at])) {
      const bool fraction = part == Part::Point || part == Part::Fraction;
      part = fraction ? Part::Fraction : Part::Whole;
      for (; at < trimmed.size() && isDigit(trimmed[at]); ++at, ++digitCount) {
        // Digits beyond the fifteenth are counted but not added, which keeps `digits` from
        // overflowing; the count then sends the text to longNumberValue.
        if (digitCount >= kExactDigits) continue;
        digits = digits * 10 + static_cast<std::uint64_t>(trimmed[at] - '0');
        fractionDigits += fraction;
      }
      continue;
    }
    const char c = trimmed[at];
    // A minus is taken only before the first digit, though decorations may precede it: "$-5" is
    // read, "5-" is refused.
    if (c == '-' && part == Part::Start) {
      part = Part::Sign;
      negative = true;
      ++at;
    } else if (c == '.' && part == Part::Whole) {
      part = Part::Point;
      ++at;
    } else if (const std::size_t decoration = decorationLengthAt(trimmed, at)) {
      at += decoration;
    } else {
      return std::nullopt;
    }
  }
  // Refuses text that holds no digits, such as "-" or "$", and text that stops at the point, such
  // as "12.".
  if (part != Part::Whole && part != Part::Fraction) return std::nullopt;
  std::optional<double> value;
  if (digitCount <= kExactDigits) {
    // The digits and the power of ten are exact doubles, so one division rounds correctly.
    const double whole = static_cast<double>(digits);
    // For "12.50" the digits are 1250 with two of them in the fraction, so 1250 / 100 gives 12.5.
    const double magnitude = fractionDigits == 0 ? whole : whole / kPowersOfTen[fractionDigits];
    value = negative ? -magnitude : magnitude;
  } else {
    value = longNumberValue(trimmed);
  }
  // Taking the absolute value first keeps "(-5)" at -5 instead of turning it positive.
  if (value && parenthesised) return -std::fabs(*value);
  return value;
}

std::optional<std::int64_t> parseDateValue(std::string_view text) {
  const std::string_view trimmed = trimWhiteSpace(text);
  const bool separated = std::any_of(trimmed.begin(), trimmed.end(), [](char c) { return c == '-' || c == '/'; });
  // A negative number such as "-5" contains a '-' too, so plain numbers are ruled out before the
  // date reader sees them.
  if (!separated || isPlainNumber(trimmed)) return std::nullopt;
  return parseDateText(trimmed);
}

bool isBooleanText(std::string_view text) {
  const std::string_view trimmed = trimWhiteSpace(text);
  // The accepted words run from "no" to "false", so longer cells are refused without being copied.
  if (trimmed.size() < 2 || trimmed.size() > 5) return false;
  std::string lower(trimmed);
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return lower == "true" || lower == "false" || lower == "yes" || lower == "no";
}

}  // namespace tavrel
