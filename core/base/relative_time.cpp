/*
 * Describes a moment by its distance from now, and falls back to a short locale date once a week
 * has passed. The date path goes through a formatter cached per thread, so rows in one locale
 * reuse it and threads do not share a formatter.
 */
#include "core/base/relative_time.hpp"

#include <unicode/datefmt.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/base/icu_locale.hpp"

namespace tavrel {
namespace {

// Making a formatter loads the locale's data: the last one made is kept for the next row.
icu::DateFormat* shortDateFormat(std::string_view tag) {
  thread_local std::string madeFor;
  thread_local std::unique_ptr<icu::DateFormat> format;
  // The returned pointer stays owned by the cache: a call with another tag on the same thread
  // destroys the formatter behind it.
  if (format && madeFor == tag) return format.get();
  format.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, icuLocaleOf(tag)));
  madeFor = tag;
  return format.get();
}

}  // namespace

std::string shortDateText(double timeMs, std::string_view locale) {
  auto* format = shortDateFormat(locale);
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
  // Times ahead of now give a negative distance and end here too. Later units round down, so
  // 119999 ms is "1m ago".
  if (ago < kMinute) return "Just now";
  if (ago < kHour) return whole(kMinute) + "m ago";
  if (ago < kDay) return whole(kHour) + "h ago";
  if (ago < kWeek) return whole(kDay) + "d ago";
  return shortDateText(timeMs, locale);
}

}  // namespace tavrel
