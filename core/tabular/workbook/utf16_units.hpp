#pragma once
#include <cstdint>
#include <string>

namespace tavrel::tabular {

// UTF-16 units of workbook text (escaped in XLSX, stored in XLS) turned into UTF-8.

inline void appendUtf8(std::uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

inline bool isHighSurrogate(std::int32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

inline bool isLowSurrogate(std::int32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The code point of a surrogate pair.
inline std::uint32_t pairedCodePoint(std::int32_t high, std::int32_t low) {
  return 0x10000 + ((static_cast<std::uint32_t>(high) - 0xD800) << 10) +
         (static_cast<std::uint32_t>(low) - 0xDC00);
}

}  // namespace tavrel::tabular
