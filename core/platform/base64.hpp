#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// Standard Base64 (RFC 4648 alphabet, with padding).
std::string base64Encode(std::string_view bytes);
// The same, written at the end of `out`, so that a large text needs no copy of its own.
void appendBase64(std::string& out, std::string_view bytes);
// The decoded bytes (padding optional), or nothing when `text` is not Base64.
std::optional<std::string> base64Decode(std::string_view text);
// URL-safe Base64 without padding, as in JSON Web Tokens.
std::string base64UrlEncode(std::string_view bytes);
std::optional<std::string> base64UrlDecode(std::string_view text);

}  // namespace tavrel
