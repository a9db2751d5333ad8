/*
 * Decides from the scheme of an address whether a link may stay and whether it is a web link. Both
 * public checks rest on schemeOf: an address without a scheme counts as allowed, but not as a web
 * address.
 */
#include "core/chat/markdown/link_address.hpp"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>

namespace tavrel {
namespace {

// The lower-cased text before the first ':', or nothing for a relative address (no ':' before
// the path, query or fragment starts).
std::optional<std::string> schemeOf(std::string_view address) {
  std::string scheme;
  bool leading = true;
  for (char c : address) {
    auto byte = static_cast<unsigned char>(c);
    // Skipped wherever they stand, so "ht\ntps:" still reads as "https".
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (leading && byte <= 0x20) continue;
    leading = false;
    if (c == ':') return scheme;
    // A ':' after one of these belongs to the path, query or fragment, so "/a:b" stays relative.
    if (c == '/' || c == '?' || c == '#') return std::nullopt;
    scheme += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return std::nullopt;
}

bool hasSchemeIn(std::string_view address, std::initializer_list<std::string_view> schemes) {
  auto scheme = schemeOf(address);
  return scheme && std::find(schemes.begin(), schemes.end(), *scheme) != schemes.end();
}

}  // namespace

bool isAllowedLinkAddress(std::string_view address) {
  return !schemeOf(address) || hasSchemeIn(address, {"http", "https", "irc", "ircs", "mailto", "xmpp"});
}

bool isWebAddress(std::string_view address) {
  return hasSchemeIn(address, {"http", "https"});
}

}  // namespace tavrel
