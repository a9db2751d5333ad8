#pragma once
#include <unicode/locid.h>

#include <string_view>

namespace tavrel {

// The ICU locale of a BCP 47 tag; an empty or unknown tag gives "en-US".
icu::Locale icuLocaleOf(std::string_view tag);

}  // namespace tavrel
