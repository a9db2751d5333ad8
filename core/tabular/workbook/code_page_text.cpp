/*
 * Picks an ICU converter for a code page number at construction and uses it to turn byte strings
 * into UTF-8. Each append decodes the bytes to UTF-16 units first, then joins surrogate pairs into
 * code points and encodes those.
 */
#include "core/tabular/workbook/code_page_text.hpp"

#include <unicode/ucnv.h>

#include <vector>

#include "core/tabular/workbook/utf16_units.hpp"

namespace tavrel::tabular {

namespace {

// ICU's name of a code page number of the CODEPAGE record.
std::string converterName(std::uint16_t codePage) {
  switch (codePage) {
    case 367:
      return "US-ASCII";
    case 10000:
    case 32768:
      return "macintosh";
    case 1200:   // UTF-16, which byte strings cannot be
    case 32769:  // Windows 1252 as Excel 5 wrote it
      return "windows-1252";
    default:
      return "windows-" + std::to_string(codePage);
  }
}

}  // namespace

void CodePageText::Closer::operator()(UConverter* converter) const {
  ucnv_close(converter);
}

CodePageText::CodePageText(std::uint16_t codePage) {
  UErrorCode status = U_ZERO_ERROR;
  converter_.reset(ucnv_open(converterName(codePage).c_str(), &status));
  // A code page that ICU has no converter for falls back to windows-1252. The status is reset
  // first because ICU calls return at once when handed a failure code.
  if (U_FAILURE(status) || converter_ == nullptr) {
    status = U_ZERO_ERROR;
    converter_.reset(ucnv_open("windows-1252", &status));
  }
}

void CodePageText::append(std::string_view bytes, std::string& out) const {
  if (bytes.empty()) return;
  std::vector<UChar> units(2 * bytes.size() + 2);  // a byte gives at most a surrogate pair
  UErrorCode status = U_ZERO_ERROR;
  const std::int32_t count =
      ucnv_toUChars(converter_.get(), units.data(), static_cast<std::int32_t>(units.size()), bytes.data(),
                    static_cast<std::int32_t>(bytes.size()), &status);
  // One replacement character stands for the entire byte string when ICU reports a failure.
  if (U_FAILURE(status)) return appendUtf8(0xFFFD, out);
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t unit = units[static_cast<std::size_t>(i)];
    if (isHighSurrogate(unit) && i + 1 < count && isLowSurrogate(units[static_cast<std::size_t>(i) + 1])) {
      appendUtf8(pairedCodePoint(unit, units[static_cast<std::size_t>(++i)]), out);
    } else {
      // A surrogate without its partner has no UTF-8 form, so it becomes U+FFFD.
      appendUtf8(isHighSurrogate(unit) || isLowSurrogate(unit) ? 0xFFFD : static_cast<std::uint32_t>(unit),
                 out);
    }
  }
}

}  // namespace tavrel::tabular
