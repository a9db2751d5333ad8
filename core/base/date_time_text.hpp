#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// The moment `epochMs` in the short date and time form of `locale` (a BCP 47 tag; an unknown
// one falls back to "en-US"), in `timeZone` (an IANA name; empty: the machine's zone).
std::string localeDateTimeText(std::int64_t epochMs, std::string_view locale, std::string_view timeZone = {});

// Milliseconds since the Unix epoch of an ISO 8601 date or date-time text as services write them:
// "YYYY-MM-DD", optionally followed by "T" (or one space) and "HH:MM[:SS[.fraction]]", then
// optionally "Z" or an offset "±HH:MM" / "±HHMM". A date-time without a zone is UTC. Nothing for
// any other text or a field out of range.
std::optional<std::int64_t> parseDateTimeMs(std::string_view text);

}  // namespace tavrel
