#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tavrel::tabular {

// The bytes of the stream called `name` (ASCII, matched without regard to letter case) in a
// compound file (the container of .xls workbooks), or nothing when the file has no such stream.
// Every sector chain is followed within the file's bounds and visits each sector once; a file
// that breaks either rule, or is cut short, throws WorkbookError.
std::optional<std::string> compoundFileStream(std::string_view file, std::string_view name);

}  // namespace tavrel::tabular
