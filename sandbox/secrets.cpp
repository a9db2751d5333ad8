/*
 * Wraps OpenSSL for random values, digests and password hashes. hashPassword packs everything a
 * later check needs into one text, "scheme$iterations$salt$hash", and verifyPassword splits that
 * text and repeats the derivation with the stored values. randomBytes feeds both the salts and
 * randomAlphanumeric, and throws rather than return weak bytes.
 */
#include "sandbox/secrets.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>
#include <vector>

namespace tavrel::sandbox {
namespace {

// Applies to new hashes only: verifyPassword uses the count stored in each text, so changing this
// leaves older hashes usable.
constexpr int kIterations = 100000;
constexpr std::string_view kScheme = "pbkdf2-sha256";

std::string pbkdf2(std::string_view password, std::string_view salt, int iterations) {
  std::string out(32, '\0');
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                        iterations, EVP_sha256(), static_cast<int>(out.size()),
                        reinterpret_cast<unsigned char*>(out.data())) != 1)
    throw std::runtime_error("cannot hash a password");
  return out;
}

// Empty parts are kept, so "a$$b" gives three. The parts are views into text and must not outlive
// it.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const auto end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

std::string randomBytes(std::size_t count) {
  std::string out(count, '\0');
  if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1)
    throw std::runtime_error("no random source");
  return out;
}

std::string randomAlphanumeric(std::size_t count) {
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string out;
  while (out.size() < count)
    for (unsigned char byte : randomBytes(count))
      if (byte < 248 && out.size() < count) out.push_back(alphabet[byte % alphabet.size()]);  // 248 = 4 × 62
  return out;
}

std::string hexText(std::string_view bytes) {
  constexpr std::string_view digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // Unsigned, because a negative char would give an index outside digits; 0xAF gives "af".
  for (unsigned char byte : bytes) {
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 15]);
  }
  return out;
}

std::string sha256Hex(std::string_view text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  return hexText(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

std::string hmacSha256(std::string_view key, std::string_view message) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &size);
  // These are 32 raw bytes, not hex, and may include zeros, hence the explicit size.
  return std::string(reinterpret_cast<const char*>(digest), size);
}

bool equalSecrets(std::string_view a, std::string_view b) {
  // The sizes must match first, since CRYPTO_memcmp reads a.size() bytes from both.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string hashPassword(std::string_view password) {
  // The salt is used as its 32-character hex text, not as the 16 bytes behind it. verifyPassword
  // passes the stored text unchanged, so both must keep to this form.
  const auto salt = hexText(randomBytes(16));
  return std::string(kScheme) + "$" + std::to_string(kIterations) + "$" + salt + "$" +
         hexText(pbkdf2(password, salt, kIterations));
}

bool verifyPassword(std::string_view password, std::string_view stored) {
  const auto parts = split(stored, '$');
  if (parts.size() != 4 || parts[0] != kScheme) return false;
  int iterations = 0;
  for (char c : parts[1]) {
    // Tested before each multiplication, so the count never exceeds 100,000,009 and an int cannot
    // overflow. An empty count stays 0 and is refused below.
    if (c < '0' || c > '9' || iterations > 10'000'000) return false;
    iterations = iterations * 10 + (c - '0');
  }
  if (iterations <= 0) return false;
  return equalSecrets(hexText(pbkdf2(password, parts[2], iterations)), parts[3]);
}

}  // namespace tavrel::sandbox
