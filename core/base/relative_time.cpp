#include "core/base/relative_time.hpp"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

#include "core/base/date_time_text.hpp"

namespace tavrel {
namespace {

// Making a formatter loads the locale's data: the last one made is kept for the next card.
icu::DateFormat* shortDateFormat(std::string_view tag) {
  thread_local std::string madeFor;
  thread_local std::unique_ptr<icu::DateFormat> format;
  if (format && madeFor == tag) return format.get();
  UErrorCode status = U_ZERO_ERROR;
  auto locale =
      icu::Locale::forLanguageTag(icu::StringPiece(tag.data(), static_cast<int32_t>(tag.size())), status);
  if (U_FAILURE(status) || locale.isBogus() || tag.empty()) locale = icu::Locale("en", "US");
  format.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
  madeFor = tag;
  return format.get();
}

std::string shortDate(std::int64_t epochMs, std::string_view tag) {
  auto* format = shortDateFormat(tag);
  if (!format) return {};
  icu::UnicodeString text;
  format->format(static_cast<UDate>(epochMs), text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

std::string formatRelativeTime(std::string_view dateTime, std::int64_t nowMs, std::string_view locale) {
  const auto time = parseDateTimeMs(dateTime);
  if (!time) return {};
  const auto d = nowMs - *time;
  if (d < 60000) return "Just now";
  if (d < 3600000) return std::to_string(d / 60000) + "m ago";
  if (d < 86400000) return std::to_string(d / 3600000) + "h ago";
  if (d < 604800000) return std::to_string(d / 86400000) + "d ago";
  return shortDate(*time, locale);
}

}  // namespace tavrel
