/*
 * Gathers the text of one string item from XML events and decodes its escapes at the end. start()
 * and end() keep the state by which text() accepts or drops a chunk; take() decodes what was kept
 * and resets that state. Because decoding runs on the joined text, an escape split between two
 * chunks is still recognised.
 */
#include "core/tabular/workbook/xlsx_string_item.hpp"

#include <cstdint>

#include "core/tabular/workbook/hex_digit.hpp"
#include "core/tabular/workbook/utf16_units.hpp"

namespace tavrel::tabular {

namespace {

// The UTF-16 unit of "_xHHHH_" at `at`, or -1.
std::int32_t escapedUnit(std::string_view text, std::size_t at) {
  if (at + 7 > text.size() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_') return -1;
  std::int32_t unit = 0;
  for (std::size_t k = at + 2; k < at + 6; ++k) {
    const int digit = hexDigitValue(text[k]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

}  // namespace

void StringItemText::start(std::string_view local) {
  if (local == "rPh")
    ++phonetic_;
  else if (local == "t")
    inText_ = true;
}

void StringItemText::end(std::string_view local) {
  if (local == "rPh")
    --phonetic_;
  else if (local == "t")
    inText_ = false;
}

std::string StringItemText::take() {
  std::string text = decodeEscapedCharacters(std::move(text_));
  // A moved-from string has an unspecified value, so it is emptied explicitly before the next
  // item.
  text_.clear();
  phonetic_ = 0;
  inText_ = false;
  return text;
}

// Output is not scanned again: "_x005F_x000D_" yields the literal text "_x000D_".
std::string decodeEscapedCharacters(std::string text) {
  if (text.find("_x") == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::int32_t unit = escapedUnit(text, i);
    if (unit < 0) {
      out += text[i++];
      continue;
    }
    i += 7;
    if (isHighSurrogate(unit)) {
      // Two adjacent escapes can form one character: "_xD83D__xDE00_" gives U+1F600.
      const std::int32_t low = escapedUnit(text, i);
      if (isLowSurrogate(low)) {
        appendUtf8(pairedCodePoint(unit, low), out);
        i += 7;
        continue;
      }
    }
    appendUtf8(isHighSurrogate(unit) || isLowSurrogate(unit) ? 0xFFFD : static_cast<std::uint32_t>(unit),
               out);
  }
  return out;
}

}  // namespace tavrel::tabular
