#pragma once
// Random values, digests and password hashes of the sandbox (OpenSSL).
#include <cstddef>
#include <string>
#include <string_view>

namespace tavrel::sandbox {

std::string randomBytes(std::size_t count);
// `count` random characters of [A-Za-z0-9].
std::string randomAlphanumeric(std::size_t count);
std::string hexText(std::string_view bytes);
std::string sha256Hex(std::string_view text);
std::string hmacSha256(std::string_view key, std::string_view message);
// Comparison whose time does not depend on where the texts differ.
bool equalSecrets(std::string_view a, std::string_view b);

// A salted PBKDF2-SHA256 hash of the password, as one storable text.
std::string hashPassword(std::string_view password);
bool verifyPassword(std::string_view password, std::string_view stored);

}  // namespace tavrel::sandbox
