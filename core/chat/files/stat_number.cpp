/*
 * Formats statistics for the summaries along two paths: small values are rounded by hand, larger
 * ones go through an ICU formatter built once per StatNumberFormat. Use one object for many
 * numbers; formatStatNumber builds a new formatter at each call.
 */
#include "core/chat/files/stat_number.hpp"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include <charconv>
#include <cmath>

namespace tavrel {

namespace {

icu::Locale localeOf(std::string_view tag) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale =
      icu::Locale::forLanguageTag(icu::StringPiece(tag.data(), static_cast<int32_t>(tag.size())), status);
  if (U_FAILURE(status) || locale.isBogus()) return icu::Locale("en", "US");
  return locale;
}

// Rounds to two decimals the way the interface's Math.round does: halves toward +infinity.
std::string roundedPlain(double value) {
  const double scaled = value * 100;
  double whole = std::floor(scaled);
  // -0.125 scales to -12.5 with floor -13; the difference of 0.5 lifts it to -12, giving -0.12.
  if (scaled - whole >= 0.5) whole += 1;
  double rounded = whole / 100;
  if (rounded == 0) rounded = 0;  // no "-0"
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, rounded, std::chars_format::fixed);
  return std::string(text, result.ptr);
}

}  // namespace

struct StatNumberFormat::Grouping {
  icu::number::LocalizedNumberFormatter formatter;
};

// ICU's half-up rounds halves away from zero, unlike roundedPlain: in en-US -1234.125 becomes
// -1,234.13.
StatNumberFormat::StatNumberFormat(std::string_view locale)
    : grouping_(std::make_unique<Grouping>(Grouping{icu::number::NumberFormatter::withLocale(localeOf(locale))
                                                        .precision(icu::number::Precision::maxFraction(2))
                                                        .roundingMode(UNUM_ROUND_HALFUP)})) {}

// Defaulted here, where Grouping is complete, as unique_ptr needs to delete it. A moved-from
// object has no formatter left and may just be assigned to or destroyed.
StatNumberFormat::~StatNumberFormat() = default;
StatNumberFormat::StatNumberFormat(StatNumberFormat&&) noexcept = default;
StatNumberFormat& StatNumberFormat::operator=(StatNumberFormat&&) noexcept = default;

std::string StatNumberFormat::operator()(std::optional<double> value) const {
  if (!value || !std::isfinite(*value)) return "—";
  // The test sees the unrounded value, so 999.999 comes out as "1000", without grouping.
  if (std::fabs(*value) < 1000) return roundedPlain(*value);
  UErrorCode status = U_ZERO_ERROR;
  std::string text;
  grouping_->formatter.formatDouble(*value, status).toString(status).toUTF8String(text);
  return U_SUCCESS(status) ? text : roundedPlain(*value);
}

std::string formatStatNumber(std::optional<double> value, std::string_view locale) {
  return StatNumberFormat(locale)(value);
}

}  // namespace tavrel
