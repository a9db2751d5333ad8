#pragma once
#include <functional>
#include <optional>
#include <string_view>

namespace tavrel {

// A request target "/path?query" split at its "?" (the fragment never reaches a server).
struct RequestTarget {
  std::string_view path;
  std::string_view query;
};
RequestTarget splitTarget(std::string_view target);

// `text` without the spaces and tabs HTTP allows around values and list items.
std::string_view trimmed(std::string_view text);

// The first item of a `separator`-separated list (trimmed) that `matches`, or nothing.
std::optional<std::string_view> firstItem(std::string_view list, char separator,
                                          const std::function<bool(std::string_view)>& matches);

// The raw value of the first `name=` parameter of `query`, or nothing. Values are not
// percent-decoded: the shell's own parameters are digits and hex.
std::optional<std::string_view> queryValue(std::string_view query, std::string_view name);

}  // namespace tavrel
