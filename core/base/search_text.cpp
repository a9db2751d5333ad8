/*
 * Matches typed searches against text by turning both into comparable UTF-8 keys and looking for
 * one inside the other. The same folding must be applied to both sides, or equal words would stop
 * matching.
 */
#include "core/base/search_text.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace tavrel {

namespace {

icu::UnicodeString unicodeOf(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string keyOf(icu::UnicodeString folded, bool ignoreAccents) {
  folded.foldCase();
  if (ignoreAccents) {
    UErrorCode status = U_ZERO_ERROR;
    const auto* nfd = icu::Normalizer2::getNFDInstance(status);
    // If ICU cannot normalize, the key keeps its accents but is still case-folded.
    if (U_SUCCESS(status)) {
      const auto decomposed = nfd->normalize(folded, status);
      if (U_SUCCESS(status)) {
        folded.remove();
        // Decomposing splits é into e and a combining mark, and the mark is dropped. Steps go by
        // code point, since one may take two UTF-16 units.
        for (int32_t i = 0; i < decomposed.length();) {
          const UChar32 c = decomposed.char32At(i);
          if (u_charType(c) != U_NON_SPACING_MARK) folded.append(c);
          i += U16_LENGTH(c);
        }
      }
    }
  }
  std::string out;
  folded.toUTF8String(out);
  return out;
}

}  // namespace

std::string searchKey(std::string_view text, bool ignoreAccents) {
  return keyOf(unicodeOf(text), ignoreAccents);
}

bool isBlankSearch(std::string_view search) {
  return unicodeOf(search).trim().isEmpty();
}

bool containsSearch(std::string_view text, std::string_view search, bool ignoreAccents) {
  auto wanted = unicodeOf(search);
  // Trimming touches the search only; spaces within it must still match.
  wanted.trim();
  if (wanted.isEmpty()) return true;
  return searchKey(text, ignoreAccents).find(keyOf(wanted, ignoreAccents)) != std::string::npos;
}

}  // namespace tavrel
