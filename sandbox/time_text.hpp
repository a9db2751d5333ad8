#pragma once
#include <cstdint>
#include <string>

namespace tavrel::sandbox {

// Appwrite's date form, e.g. "2020-10-15T06:38:00.000+00:00".
std::string appwriteDate(std::int64_t unixMs);
// ISO 8601 UTC with milliseconds and a trailing Z, as the client writes times.
std::string isoUtcDate(std::int64_t unixMs);
// The form of the HTTP "expires" cookie attribute.
std::string httpDate(std::int64_t unixMs);

}  // namespace tavrel::sandbox
