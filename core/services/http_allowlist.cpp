#include "core/services/http_allowlist.hpp"

#include <algorithm>
#include <cctype>

namespace tavrel {
namespace {

// The lower-cased authority of an https URL, or empty. Userinfo ("user@host") is refused so
// that "https://allowed.host@evil.host/" can never pass as the allowed host.
std::string httpsAuthority(std::string_view url) {
  constexpr std::string_view scheme = "https://";
  if (url.size() <= scheme.size()) return {};
  for (std::size_t i = 0; i < scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return {};
  auto rest = url.substr(scheme.size());
  auto authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.empty() || authority.find('@') != std::string_view::npos) return {};
  if (authority.find_first_of(" \t\r\n\\") != std::string_view::npos) return {};
  std::string lower(authority);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

}  // namespace

std::string HttpAllowlist::patternFor(std::string_view url) {
  auto authority = httpsAuthority(url);
  return authority.empty() ? std::string() : "https://" + authority + "/**";
}

bool HttpAllowlist::allows(std::string_view url) const {
  auto pattern = patternFor(url);
  return !pattern.empty() && std::find(patterns_.begin(), patterns_.end(), pattern) != patterns_.end();
}

}  // namespace tavrel
