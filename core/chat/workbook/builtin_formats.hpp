#pragma once
#include <string_view>

namespace tavrel {

// The format code of a built-in number format id as an en-US spreadsheet shows it (ids 0–49
// and the East Asian date and time ids 50–58, mapped to their en-US counterparts); "General"
// for an id that has none.
std::string_view builtinFormatCode(int id);

}  // namespace tavrel
