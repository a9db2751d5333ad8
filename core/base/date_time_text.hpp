#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace tavrel {

// Milliseconds since the Unix epoch of an ISO 8601 date or date-time text as services write them:
// "YYYY-MM-DD", optionally followed by "T" (or one space) and "HH:MM[:SS[.fraction]]", then
// optionally "Z" or an offset "±HH:MM" / "±HHMM". A date-time without a zone is UTC. Nothing for
// any other text or a field out of range.
std::optional<std::int64_t> parseDateTimeMs(std::string_view text);

}  // namespace tavrel
