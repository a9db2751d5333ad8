/*
 * Turns Unix times in milliseconds into the date texts of the API, the client and HTTP cookies, in
 * UTC throughout.
 */
#include "sandbox/time_text.hpp"

#include <cstdio>
#include <ctime>

namespace tavrel::sandbox {
namespace {

// `zone` is only appended and shifts nothing. With "Z", 1602743880005 splits into 1602743880
// seconds and 5 ms and gives "2020-10-15T06:38:00.005Z".
std::string format(std::int64_t unixMs, const char* zone) {
  const std::time_t seconds = static_cast<std::time_t>(unixMs / 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%s", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(unixMs % 1000), zone);
  return text;
}

}  // namespace

std::string appwriteDate(std::int64_t unixMs) {
  return format(unixMs, "+00:00");
}

std::string isoUtcDate(std::int64_t unixMs) {
  return format(unixMs, "Z");
}

// The milliseconds are dropped, as this form has whole seconds.
std::string httpDate(std::int64_t unixMs) {
  const std::time_t seconds = static_cast<std::time_t>(unixMs / 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char text[40];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return text;
}

}  // namespace tavrel::sandbox
