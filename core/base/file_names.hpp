#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

namespace tavrel {

// The name without its last extension (a final dot and the non-dot characters after it);
// kept whole when nothing would remain.
std::string stripExtension(std::string_view fileName);

// True when the name ends with one of `extensions` (".csv", …), in any ASCII letter case.
bool hasExtension(std::string_view fileName, std::initializer_list<std::string_view> extensions);

}  // namespace tavrel
