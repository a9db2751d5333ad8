#pragma once
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel::tabular {

// The bytes of the first of the streams `names` (ASCII, matched without regard to letter case)
// that a compound file (the container of .xls workbooks) holds, or nothing when it holds none.
// Every sector chain is followed within the file's bounds and visits each sector once; a file
// that breaks either rule, or is cut short, throws WorkbookError.
std::optional<std::string> compoundFileStream(std::string_view file,
                                              std::initializer_list<std::string_view> names);

}  // namespace tavrel::tabular
