/*
 * Splits each pattern once, when its route is added, and compares it segment by segment with the
 * decoded path of a request. Routes are tried in the order they were added and the first match
 * wins, so a narrow pattern must be added before a wider one that also covers it.
 */
#include "sandbox/router.hpp"

#include <map>

namespace tavrel::sandbox {
namespace {

std::vector<std::string> splitPath(std::string_view path, bool decode) {
  std::vector<std::string> segments;
  std::size_t start = path.starts_with('/') ? 1 : 0;
  // With "<=" a trailing slash yields an empty last segment: "/a/" gives "a" and "", which the
  // pattern "/a" does not match.
  while (start <= path.size()) {
    const auto end = std::min(path.find('/', start), path.size());
    const auto segment = path.substr(start, end - start);
    segments.push_back(decode ? percentDecode(segment, false) : std::string(segment));
    start = end + 1;
  }
  return segments;
}

bool isParameter(const std::string& segment) {
  return segment.size() > 2 && segment.front() == '{' && segment.back() == '}';
}

}  // namespace

std::vector<std::string> pathSegments(std::string_view path) {
  return splitPath(path, true);
}

void Router::add(http::verb method, std::string_view pattern, Handler handler) {
  routes_.push_back({method, splitPath(pattern, false), std::move(handler)});
}

const Handler* Router::match(Request& request) const {
  const auto segments = pathSegments(request.path());
  for (const auto& route : routes_) {
    if (route.method != request.method()) continue;
    const bool rest = !route.segments.empty() && route.segments.back() == "*";
    const auto fixed = route.segments.size() - (rest ? 1 : 0);
    if (rest ? segments.size() < fixed : segments.size() != fixed) continue;
    std::map<std::string, std::string> params;
    bool matches = true;
    for (std::size_t i = 0; i < fixed && matches; ++i) {
      if (isParameter(route.segments[i]))
        params[route.segments[i].substr(1, route.segments[i].size() - 2)] = segments[i];
      else
        matches = route.segments[i] == segments[i];
    }
    if (!matches) continue;
    // Set only on a full match, so a route that fails halfway leaves nothing on the request.
    request.setParams(std::move(params));
    return &route.handler;
  }
  return nullptr;
}

}  // namespace tavrel::sandbox
