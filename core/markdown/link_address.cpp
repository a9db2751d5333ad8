#include "core/markdown/link_address.hpp"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>

namespace tavrel {
namespace {

// The address as a browser reads it: tabs and line breaks anywhere and leading control
// characters and spaces dropped.
std::string readAsBrowser(std::string_view address) {
  std::string read;
  for (char c : address) {
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (read.empty() && static_cast<unsigned char>(c) <= 0x20) continue;
    read += c;
  }
  return read;
}

// The lower-cased text before the first ':', or nothing for a relative address (no ':' before
// the path, query or fragment starts).
std::optional<std::string> schemeOf(std::string_view read) {
  std::string scheme;
  for (char c : read) {
    if (c == ':') return scheme;
    if (c == '/' || c == '?' || c == '#' || c == '\\') return std::nullopt;
    scheme += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return std::nullopt;
}

bool isIn(const std::optional<std::string>& scheme, std::initializer_list<std::string_view> schemes) {
  return scheme && std::find(schemes.begin(), schemes.end(), *scheme) != schemes.end();
}

bool isSlash(char c) {
  return c == '/' || c == '\\';
}

}  // namespace

bool isAllowedLinkAddress(std::string_view address) {
  auto scheme = schemeOf(readAsBrowser(address));
  return !scheme || isIn(scheme, {"http", "https", "irc", "ircs", "mailto", "xmpp"});
}

LinkKind linkKindOf(std::string_view address) {
  const auto read = readAsBrowser(address);
  if (read.starts_with('#')) return LinkKind::InAnswer;
  const auto scheme = schemeOf(read);
  if (isIn(scheme, {"mailto"}) && read.size() > scheme->size() + 1) return LinkKind::Outward;
  // "http:report.html" is relative to a page served over http; only "http://host" names a host.
  if (isIn(scheme, {"http", "https"})) {
    auto rest = std::string_view(read).substr(scheme->size() + 1);
    if (rest.size() > 2 && isSlash(rest[0]) && isSlash(rest[1])) return LinkKind::Outward;
  }
  return LinkKind::Text;
}

}  // namespace tavrel
