#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrel {

// How long ago a date-time text was, as the pages show it: "Just now" (under a minute, or in the
// future), "5m ago", "3h ago", "2d ago" (under 7 days), else the date alone in the short form of
// `locale` (a BCP 47 tag). An empty or unreadable text gives an empty text.
std::string formatRelativeTime(std::string_view dateTime, std::int64_t nowMs, std::string_view locale);

}  // namespace tavrel
