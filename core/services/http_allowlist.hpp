#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Patterns of the form "https://" + host + "/**": a URL is allowed when its scheme is https and
// its authority (host and port) equals the pattern's exactly.
class HttpAllowlist {
 public:
  HttpAllowlist() = default;
  explicit HttpAllowlist(std::vector<std::string> patterns) : patterns_(std::move(patterns)) {}
  // The pattern for the host of `url` ("https://host:port/**"), or empty when it is not https.
  static std::string patternFor(std::string_view url);
  bool allows(std::string_view url) const;
  const std::vector<std::string>& patterns() const { return patterns_; }

 private:
  std::vector<std::string> patterns_;
};

}  // namespace tavrel
