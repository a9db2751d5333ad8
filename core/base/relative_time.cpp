#include "core/base/relative_time.hpp"

#include <unicode/datefmt.h>

#include <cmath>
#include <memory>

#include "core/base/icu_locale.hpp"

namespace tavrel {

std::string shortDateText(double timeMs, std::string_view locale) {
  std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createDateInstance(icu::DateFormat::kShort, icuLocaleOf(locale)));
  if (!format) return {};
  icu::UnicodeString text;
  format->format(static_cast<UDate>(timeMs), text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::string formatRelativeTime(double timeMs, double nowMs, std::string_view locale) {
  constexpr double kMinute = 60000, kHour = 3600000, kDay = 86400000, kWeek = 604800000;
  const double ago = nowMs - timeMs;
  const auto whole = [ago](double unit) {
    return std::to_string(static_cast<long long>(std::floor(ago / unit)));
  };
  if (ago < kMinute) return "Just now";
  if (ago < kHour) return whole(kMinute) + "m ago";
  if (ago < kDay) return whole(kHour) + "h ago";
  if (ago < kWeek) return whole(kDay) + "d ago";
  return shortDateText(timeMs, locale);
}

}  // namespace tavrel
