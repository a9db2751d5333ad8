#pragma once
#include <string_view>

namespace tavrel {

// `text` without the white space at both ends: ASCII white space, line and paragraph
// separators, no-break and other Unicode space characters, and the byte order mark. `text`
// is valid UTF-8.
std::string_view trimWhiteSpace(std::string_view text);

}  // namespace tavrel
