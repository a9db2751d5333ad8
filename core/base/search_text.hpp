#pragma once
#include <string>
#include <string_view>

namespace tavrel {

// `text` for matching what a user types: case-folded, and with its accents dropped when
// `ignoreAccents` (so "Résumé" and "resume" match).
std::string searchKey(std::string_view text, bool ignoreAccents);

// Whether the search, trimmed, is empty (it then matches everything).
bool isBlankSearch(std::string_view search);

// Whether `text` contains the trimmed `search` (an empty search matches everything).
bool containsSearch(std::string_view text, std::string_view search, bool ignoreAccents);

}  // namespace tavrel
