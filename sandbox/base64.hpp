#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tavrel::sandbox {

// Standard Base64 with padding.
std::string base64Encode(std::string_view bytes);
// Standard Base64; padding optional. Nullopt for anything else.
std::optional<std::string> base64Decode(std::string_view text);
// URL-safe Base64 without padding, as in JSON Web Tokens.
std::string base64UrlEncode(std::string_view bytes);
std::optional<std::string> base64UrlDecode(std::string_view text);

}  // namespace tavrel::sandbox
