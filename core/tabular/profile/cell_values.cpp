#include "core/tabular/profile/cell_values.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/base/white_space.hpp"
#include "core/tabular/profile/date_text.hpp"

namespace tavrel::tabular {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

constexpr int kExactDigits = 15;
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Where a scan for -?digits(.digits)? with the decorations (grouping commas, white space,
// parentheses, currency and percent signs) skipped stands; Slow when the text has a character
// the ASCII scan cannot judge.
enum class Stage : std::uint8_t { Start, Sign, Whole, Point, Fraction, Invalid, Slow };

struct NumberScan {
  Stage stage = Stage::Start;
  bool negative = false;
  std::uint64_t digits = 0;  // the first kExactDigits digits
  int digitCount = 0;
  int fractionDigits = 0;  // how many of the gathered digits follow the point
};

enum Kind : std::uint8_t { Digit, Minus, Dot, Decoration, Other, NonAscii };

constexpr std::array<Kind, 256> kKinds = [] {
  std::array<Kind, 256> kinds{};
  for (std::size_t c = 0; c < 256; ++c) kinds[c] = c < 0x80 ? Other : NonAscii;
  for (char c = '0'; c <= '9'; ++c) kinds[static_cast<unsigned char>(c)] = Digit;
  kinds['-'] = Minus;
  kinds['.'] = Dot;
  for (const char c : {'(', ')', ',', '$', '%', ' ', '\t', '\n', '\v', '\f', '\r'})
    kinds[static_cast<unsigned char>(c)] = Decoration;
  return kinds;
}();

constexpr Stage next(Stage stage, Kind kind) {
  if (stage == Stage::Invalid || stage == Stage::Slow) return stage;
  switch (kind) {
    case Digit:
      return stage == Stage::Point || stage == Stage::Fraction ? Stage::Fraction : Stage::Whole;
    case Minus:
      return stage == Stage::Start ? Stage::Sign : Stage::Invalid;
    case Dot:
      return stage == Stage::Whole ? Stage::Point : Stage::Invalid;
    case Decoration:
      return stage;
    case Other:
      return Stage::Invalid;
    case NonAscii:
      break;
  }
  return Stage::Slow;
}

constexpr auto kTransitions = [] {
  std::array<std::array<Stage, 6>, 7> table{};
  for (std::size_t stage = 0; stage < table.size(); ++stage)
    for (std::size_t kind = 0; kind < table[stage].size(); ++kind)
      table[stage][kind] = next(static_cast<Stage>(stage), static_cast<Kind>(kind));
  return table;
}();

// The scan of a plain number, -?digits(.digits)?, the most common number text; Slow for
// anything else.
inline NumberScan scanPlainNumber(std::string_view text) {
  NumberScan scan;
  std::size_t at = 0;
  scan.negative = text.starts_with('-');
  at += scan.negative;
  const auto digitRun = [&](bool fraction) {
    const std::size_t start = at;
    for (; at < text.size() && isDigit(text[at]); ++at, ++scan.digitCount) {
      if (scan.digitCount >= kExactDigits) continue;
      scan.digits = scan.digits * 10 + static_cast<std::uint64_t>(text[at] - '0');
      scan.fractionDigits += fraction;
    }
    return at > start;
  };
  if (!digitRun(false)) return {.stage = Stage::Slow};
  scan.stage = Stage::Whole;
  if (at < text.size() && text[at] == '.') {
    ++at;
    if (!digitRun(true)) return {.stage = Stage::Slow};
    scan.stage = Stage::Fraction;
  }
  return at == text.size() ? scan : NumberScan{.stage = Stage::Slow};
}

// The scan of a text with ASCII decorations, driven by tables and free of branches per character,
// since the cells of one column alternate between digits and separators unpredictably.
NumberScan scanAsciiNumber(std::string_view text) {
  Stage stage = Stage::Start;
  std::uint64_t digits = 0;
  int digitCount = 0, fractionDigits = 0;
  bool negative = false;
  for (const char c : text) {
    const Kind kind = kKinds[static_cast<unsigned char>(c)];
    stage = kTransitions[static_cast<std::size_t>(stage)][kind];
    const bool digit = kind == Digit;
    const std::uint64_t gathered = digit & (digitCount < kExactDigits);
    digits = digits * (1 + 9 * gathered) + gathered * static_cast<std::uint64_t>(c - '0');  // no branch
    fractionDigits += static_cast<int>(gathered) & (stage == Stage::Fraction);
    digitCount += digit;
    negative |= kind == Minus;
  }
  return {stage, negative, digits, digitCount, fractionDigits};
}

// Length of the multi-byte decoration (currency sign or white space) at text[at], or 0.
std::size_t wideDecorationLengthAt(std::string_view text, std::size_t at) {
  for (const std::string_view sign : {"\xE2\x82\xAC", "\xC2\xA3", "\xC2\xA5"})  // € £ ¥
    if (text.substr(at, sign.size()) == sign) return sign.size();
  return whiteSpaceLengthAt(text, at);
}

// The text without its multi-byte decorations, or nothing when it holds another non-ASCII
// character.
std::optional<std::string> withoutWideDecorations(std::string_view text) {
  std::string narrowed;
  for (std::size_t at = 0; at < text.size();) {
    if (kKinds[static_cast<unsigned char>(text[at])] != NonAscii) {
      narrowed += text[at++];
    } else if (const std::size_t length = wideDecorationLengthAt(text, at)) {
      at += length;
    } else {
      return std::nullopt;
    }
  }
  return narrowed;
}

// A number of more digits than a double holds exactly, read with from_chars once the
// decorations are gone.
std::optional<double> longNumberValue(std::string_view asciiText) {
  std::string number;
  for (const char c : asciiText)
    if (kKinds[static_cast<unsigned char>(c)] != Decoration) number += c;
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

}  // namespace

std::optional<double> parseNumericValue(std::string_view text) {
  const std::string_view trimmed = trimWhiteSpace(text);
  if (trimmed.empty()) return std::nullopt;
  NumberScan scan = scanPlainNumber(trimmed);
  std::string_view ascii = trimmed;
  std::optional<std::string> narrowed;
  if (scan.stage == Stage::Slow) scan = scanAsciiNumber(ascii);
  if (scan.stage == Stage::Slow) {
    narrowed = withoutWideDecorations(trimmed);
    if (!narrowed) return std::nullopt;
    ascii = *narrowed;
    scan = scanAsciiNumber(ascii);
  }
  if (scan.stage != Stage::Whole && scan.stage != Stage::Fraction) return std::nullopt;
  std::optional<double> value;
  if (scan.digitCount <= kExactDigits) {
    // The digits and the power of ten are exact doubles, so one division rounds correctly.
    const double magnitude = static_cast<double>(scan.digits) / kPowersOfTen[scan.fractionDigits];
    value = scan.negative ? -magnitude : magnitude;
  } else {
    value = longNumberValue(ascii);
  }
  if (value && trimmed.front() == '(' && trimmed.back() == ')') return -std::fabs(*value);
  return value;
}

std::optional<std::int64_t> parseDateValue(std::string_view text) {
  const std::string_view trimmed = trimWhiteSpace(text);
  const bool separated =
      std::any_of(trimmed.begin(), trimmed.end(), [](char c) { return c == '-' || c == '/'; });
  if (!separated || scanPlainNumber(trimmed).stage != Stage::Slow) return std::nullopt;
  return parseDateText(trimmed);
}

bool isBooleanText(std::string_view text) {
  const std::string_view trimmed = trimWhiteSpace(text);
  if (trimmed.size() < 2 || trimmed.size() > 5) return false;
  std::string lower(trimmed);
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return lower == "true" || lower == "false" || lower == "yes" || lower == "no";
}

}  // namespace tavrel::tabular
