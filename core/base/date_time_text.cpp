/*
 * Turns a moment into locale text through ICU, and reads ISO 8601 text back into epoch
 * milliseconds by hand. The two directions share no state. The reader walks the text with one
 * index through a fixed ten-character date, a time and a zone, adds each part to a running total
 * and gives up at the first character that does not fit.
 */
#include "core/base/date_time_text.hpp"

#include <unicode/datefmt.h>
#include <unicode/timezone.h>

#include <chrono>
#include <memory>

#include "core/base/icu_locale.hpp"

namespace tavrel {

std::string localeDateTimeText(std::int64_t epochMs, std::string_view locale, std::string_view timeZone) {
  std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
      icu::DateFormat::kShort, icu::DateFormat::kShort, icuLocaleOf(locale)));
  if (!format) return {};
  // The format adopts the new zone and deletes it with itself. For an id it does not know, ICU
  // gives its unknown zone, which behaves as GMT.
  if (!timeZone.empty())
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(
        icu::StringPiece(timeZone.data(), static_cast<int32_t>(timeZone.size())))));
  icu::UnicodeString text;
  format->format(static_cast<UDate>(epochMs), text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

namespace {

// Reads exactly `count` digits at `at`.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

std::optional<std::int64_t> parseDateTimeMs(std::string_view text) {
  using namespace std::chrono;
  const auto y = digits(text, 0, 4), mo = digits(text, 5, 2), d = digits(text, 8, 2);
  // A day that was read means at least ten characters, so text[4] and text[7] exist once the three
  // tests before them have passed.
  if (!y || !mo || !d || text[4] != '-' || text[7] != '-') return std::nullopt;
  const year_month_day date{year(*y), month(static_cast<unsigned>(*mo)), day(static_cast<unsigned>(*d))};
  if (!date.ok()) return std::nullopt;
  std::int64_t ms = duration_cast<milliseconds>(sys_days(date).time_since_epoch()).count();
  std::size_t at = 10;
  if (at == text.size()) return ms;
  if (text[at] != 'T' && text[at] != 't' && text[at] != ' ') return std::nullopt;
  const auto h = digits(text, at + 1, 2), mi = digits(text, at + 4, 2);
  if (!h || !mi || text[at + 3] != ':' || *h > 23 || *mi > 59) return std::nullopt;
  ms += (*h * 60LL + *mi) * 60000;
  at += 6;
  if (at < text.size() && text[at] == ':') {
    const auto s = digits(text, at + 1, 2);
    if (!s || *s > 59) return std::nullopt;
    ms += *s * 1000LL;
    at += 3;
    if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
      ++at;
      const auto start = at;
      int fraction = 0, scale = 100;
      // The scale runs 100, 10, 1, 0, so digits past the third are consumed but add nothing: .1239
      // gives 100 + 20 + 3 = 123 ms.
      for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, scale /= 10)
        fraction += (text[at] - '0') * scale;
      if (at == start) return std::nullopt;
      ms += fraction;
    }
  }
  if (at == text.size()) return ms;
  if ((text[at] == 'Z' || text[at] == 'z') && at + 1 == text.size()) return ms;
  if (text[at] != '+' && text[at] != '-') return std::nullopt;
  const int sign = text[at] == '+' ? 1 : -1;
  const auto oh = digits(text, at + 1, 2);
  const bool colon = at + 3 < text.size() && text[at + 3] == ':';
  const auto om = digits(text, at + (colon ? 4 : 3), 2);
  // The zone must end the text: +0200 takes five characters, +02:00 six.
  if (!oh || !om || *oh > 23 || *om > 59 || at + (colon ? 6 : 5) != text.size()) return std::nullopt;
  // The offset is how far local time is ahead of UTC, so it is taken off: 10:00+02:00 loses
  // 7200000 ms and gives 08:00 UTC.
  return ms - sign * (*oh * 60LL + *om) * 60000;
}

}  // namespace tavrel
