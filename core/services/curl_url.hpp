#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// Addresses as libcurl reads them. The allowlist is checked on the normalised form that libcurl
// itself then uses, so no two parsers can read one address differently.

// The normalised form of an absolute URL, or nothing when libcurl cannot read it.
std::optional<std::string> canonicalUrl(std::string_view url);
// `reference` (a redirect's Location, possibly relative) resolved against `base`, normalised.
std::optional<std::string> resolveUrl(std::string_view base, std::string_view reference);
// The URL without what may carry a secret (user, password, query, fragment), for messages and
// the log; "(unreadable address)" when libcurl cannot read it.
std::string urlWithoutSecrets(std::string_view url);
// "host:port" of a URL, with the scheme's port when it names none; for messages.
std::string urlAuthority(std::string_view url);

}  // namespace tavrel
