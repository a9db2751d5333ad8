#include "core/chat/white_space.hpp"

#include <cstddef>

namespace tavrel {
namespace {

// Byte length of the white-space character at the start of `text`, or 0.
std::size_t leadingSpaceLength(std::string_view text) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if (text.empty()) return 0;
  switch (byte(0)) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
      return 1;
    case 0xC2:
      return text.size() >= 2 && byte(1) == 0xA0 ? 2 : 0;  // U+00A0
    case 0xE1:
      return text.substr(0, 3) == "\xE1\x9A\x80" ? 3 : 0;  // U+1680
    case 0xE2:
      if (text.size() < 3) return 0;
      if (byte(1) == 0x80 && (byte(2) <= 0x8A || byte(2) == 0xA8 || byte(2) == 0xA9 || byte(2) == 0xAF))
        return 3;                                         // U+2000..U+200A, U+2028, U+2029, U+202F
      return byte(1) == 0x81 && byte(2) == 0x9F ? 3 : 0;  // U+205F
    case 0xE3:
      return text.substr(0, 3) == "\xE3\x80\x80" ? 3 : 0;  // U+3000
    case 0xEF:
      return text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;  // U+FEFF
    default:
      return 0;
  }
}

// Byte length of the white-space character at the end of `text`, or 0.
std::size_t trailingSpaceLength(std::string_view text) {
  std::size_t start = text.size();
  while (start > 0 && text.size() - start < 3 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
    --start;
  if (start == 0) return 0;
  --start;  // the last character's first byte
  auto last = text.substr(start);
  return leadingSpaceLength(last) == last.size() ? last.size() : 0;
}

}  // namespace

std::string_view trimWhiteSpace(std::string_view text) {
  auto plain = [](char c) { return c > ' ' && static_cast<unsigned char>(c) < 0x80; };
  if (!text.empty() && plain(text.front()) && plain(text.back())) return text;
  while (auto n = leadingSpaceLength(text)) text.remove_prefix(n);
  while (auto n = trailingSpaceLength(text)) text.remove_suffix(n);
  return text;
}

}  // namespace tavrel
