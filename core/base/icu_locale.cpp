/*
 * Turns a language tag into an ICU locale, with US English for an empty tag or one ICU cannot
 * convert.
 */
#include "core/base/icu_locale.hpp"

namespace tavrel {

icu::Locale icuLocaleOf(std::string_view tag) {
  UErrorCode status = U_ZERO_ERROR;
  auto locale =
      icu::Locale::forLanguageTag(icu::StringPiece(tag.data(), static_cast<int32_t>(tag.size())), status);
  if (U_FAILURE(status) || locale.isBogus() || tag.empty()) return icu::Locale("en", "US");
  return locale;
}

}  // namespace tavrel
