#pragma once
#include <string>
#include <string_view>

namespace tavrel {

// The date of `timeMs` (milliseconds since 1970) in the short form of `locale` (a BCP 47 tag),
// in the machine's time zone.
std::string shortDateText(double timeMs, std::string_view locale);

// How long ago `timeMs` was at `nowMs`: "Just now" under a minute (and for any time ahead),
// then "5m ago", "3h ago", "2d ago", and from seven days on the short date.
std::string formatRelativeTime(double timeMs, double nowMs, std::string_view locale);

}  // namespace tavrel
