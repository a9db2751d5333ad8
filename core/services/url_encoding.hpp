#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrel {

// Percent-encodes everything but the unreserved characters A-Z a-z 0-9 - _ . ! ~ * ' ( ),
// as a web view's encodeURIComponent does; used for query values and path segments.
std::string percentEncode(std::string_view text);

// "a=1&b=x%20y" from name/value pairs, in order.
std::string buildQuery(const std::vector<std::pair<std::string, std::string>>& parameters);

}  // namespace tavrel
