#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrel {

// The moment `epochMs` in the short date and time form of `locale` (a BCP 47 tag; an unknown
// one falls back to "en-US"), in `timeZone` (an IANA name; empty: the machine's zone).
std::string localeDateTimeText(std::int64_t epochMs, std::string_view locale, std::string_view timeZone = {});

}  // namespace tavrel
