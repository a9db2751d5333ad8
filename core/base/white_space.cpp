/*
 * Recognizes white space directly in UTF-8 bytes and trims it from both ends. The forward test
 * holds the table of characters, and the backward test reuses it for three-byte ones, so a new one
 * of that length is added in one place. Trimming returns a view into the caller's text.
 */
#include "core/base/white_space.hpp"

namespace tavrel {

namespace {

unsigned char byteAt(std::string_view text, std::size_t at) {
  return static_cast<unsigned char>(text[at]);
}

bool isAsciiWhiteSpace(unsigned char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// Byte length of the white-space character that ends just before text[end], or 0.
std::size_t whiteSpaceLengthBefore(std::string_view text, std::size_t end) {
  if (end == 0) return 0;
  if (isAsciiWhiteSpace(byteAt(text, end - 1))) return 1;
  if (end >= 2 && byteAt(text, end - 2) == 0xC2 && byteAt(text, end - 1) == 0xA0) return 2;
  // Steps back three bytes and asks the forward test, which must report exactly three for the
  // character to end at `end`.
  if (end >= 3 && whiteSpaceLengthAt(text, end - 3) == 3) return 3;
  return 0;
}

}  // namespace

// `at` must be inside the text, as the first byte is read unchecked. A character cut off by the
// end of the text counts as no white space.
std::size_t whiteSpaceLengthAt(std::string_view text, std::size_t at) {
  const unsigned char c = byteAt(text, at);
  if (c < 0x80) return isAsciiWhiteSpace(c) ? 1 : 0;
  const std::size_t left = text.size() - at;
  // C2 A0 is the no-break space, the one two-byte character accepted here.
  if (c == 0xC2) return left >= 2 && byteAt(text, at + 1) == 0xA0 ? 2 : 0;
  if (left < 3 || c < 0xE1 || c > 0xEF) return 0;
  const unsigned char b1 = byteAt(text, at + 1), b2 = byteAt(text, at + 2);
  bool space = false;
  switch (c) {
    case 0xE1:
      space = b1 == 0x9A && b2 == 0x80;
      break;  // U+1680
    case 0xE2:
      space = (b1 == 0x80 && ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF)) ||
              (b1 == 0x81 && b2 == 0x9F);  // U+2000..U+200A, U+2028, U+2029, U+202F, U+205F
      break;
    case 0xE3:
      space = b1 == 0x80 && b2 == 0x80;
      break;  // U+3000
    case 0xEF:
      space = b1 == 0xBB && b2 == 0xBF;
      break;  // U+FEFF
    default:
      break;
  }
  return space ? 3 : 0;
}

std::string_view trimWhiteSpaceSlowly(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t length = whiteSpaceLengthAt(text, begin);
    if (length == 0) break;
    begin += length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t length = whiteSpaceLengthBefore(text, end);
    // Never steps back past `begin`, which keeps the length below from wrapping. For text of white
    // space alone, `begin` is already at the end and this loop does not run.
    if (length == 0 || end - length < begin) break;
    end -= length;
  }
  return text.substr(begin, end - begin);
}

}  // namespace tavrel
