/*
 * Turns bytes into Base64 text and back through one encoder and one decoder, shared by the
 * standard and the URL-safe form. The public functions just choose the alphabet and, when
 * encoding, whether to pad. Decoding drops trailing '=' in both forms and gives nothing on a
 * symbol outside the chosen alphabet.
 */
#include "core/platform/base64.hpp"

#include <array>
#include <cstdint>

namespace tavrel {
namespace {

constexpr std::string_view kStandard = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrl = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

void encode(std::string& out, std::string_view bytes, std::string_view alphabet, bool pad) {
  out.reserve(out.size() + (bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // Three bytes become one 24-bit number, read back as four 6-bit indexes: "Man" is 0x4D616E and
    // gives "TWFu".
    const std::uint32_t n = static_cast<std::uint8_t>(bytes[i]) << 16 |
                            static_cast<std::uint8_t>(bytes[i + 1]) << 8 |
                            static_cast<std::uint8_t>(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out.push_back(alphabet[(n >> shift) & 63]);
  }
  // One or two bytes may remain, and the missing ones count as zero bits: "M" gives "TQ==" and
  // "Ma" gives "TWE=".
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t n = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (rest == 2) n |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    out.push_back(alphabet[(n >> 18) & 63]);
    out.push_back(alphabet[(n >> 12) & 63]);
    if (rest == 2) out.push_back(alphabet[(n >> 6) & 63]);
    if (pad) out.append(rest == 1 ? "==" : "=");
  }
}

std::optional<std::string> decode(std::string_view text, std::string_view alphabet) {
  std::array<int, 256> values;
  values.fill(-1);
  for (std::size_t i = 0; i < alphabet.size(); ++i)
    values[static_cast<std::uint8_t>(alphabet[i])] = static_cast<int>(i);
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  // A single leftover symbol holds 6 bits, too few for a byte; two or three leftovers give one or
  // two bytes.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    const int value = values[static_cast<std::uint8_t>(c)];
    if (value < 0) return std::nullopt;
    buffer = buffer << 6 | static_cast<std::uint32_t>(value);
    bits += 6;
    // For "TQ" the buffer holds 12 bits, 19 << 6 | 16 = 1232; shifting out the 4 spare bits leaves
    // 77, "M".
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xff));
    }
  }
  return out;
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
  std::string out;
  encode(out, bytes, kStandard, true);
  return out;
}
void appendBase64(std::string& out, std::string_view bytes) {
  encode(out, bytes, kStandard, true);
}
std::optional<std::string> base64Decode(std::string_view text) {
  return decode(text, kStandard);
}
std::string base64UrlEncode(std::string_view bytes) {
  std::string out;
  encode(out, bytes, kUrl, false);
  return out;
}
std::optional<std::string> base64UrlDecode(std::string_view text) {
  return decode(text, kUrl);
}

}  // namespace tavrel
