#pragma once
#include <cstddef>
#include <string_view>

namespace tavrel {

// White space as the interface's text rules see it: ASCII space, tab, line feed, carriage
// return, vertical tab and form feed, the Unicode space separators, the line and paragraph
// separators and the byte order mark (all as UTF-8).

// Byte length of the white-space character that starts at text[at], or 0.
std::size_t whiteSpaceLengthAt(std::string_view text, std::size_t at);

std::string_view trimWhiteSpaceSlowly(std::string_view text);

inline std::string_view trimWhiteSpace(std::string_view text) {
  // Most cells start and end with a visible ASCII character: nothing to trim.
  const auto visibleAscii = [](char c) { return c > ' ' && c < '\x7F'; };
  if (!text.empty() && visibleAscii(text.front()) && visibleAscii(text.back())) return text;
  return trimWhiteSpaceSlowly(text);
}

// True when the text is empty or only white space.
inline bool isBlank(std::string_view text) {
  return trimWhiteSpace(text).empty();
}

}  // namespace tavrel
