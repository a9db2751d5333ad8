#include "core/base/date_time_text.hpp"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>

namespace tavrel {

std::string localeDateTimeText(std::int64_t epochMs, std::string_view locale, std::string_view timeZone) {
  UErrorCode status = U_ZERO_ERROR;
  auto place = icu::Locale::forLanguageTag(
      icu::StringPiece(locale.data(), static_cast<int32_t>(locale.size())), status);
  if (U_FAILURE(status) || place.isBogus() || locale.empty()) place = icu::Locale("en", "US");
  std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createDateTimeInstance(icu::DateFormat::kShort, icu::DateFormat::kShort, place));
  if (!format) return {};
  if (!timeZone.empty())
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(
        icu::StringPiece(timeZone.data(), static_cast<int32_t>(timeZone.size())))));
  icu::UnicodeString text;
  format->format(static_cast<UDate>(epochMs), text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace tavrel
