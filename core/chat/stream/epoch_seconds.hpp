#pragma once
#include "core/base/json_text.hpp"

namespace tavrel {

// Seconds since 1970 of a service's time value: a number of seconds, a number above 10^12
// taken as milliseconds, a text holding such a number, or a date-and-time text (ISO 8601;
// without an offset a date alone is UTC and a date with a time is local time). Anything
// else, an empty or unreadable text included, gives 0.
double toEpochSeconds(const json& value);

}  // namespace tavrel
