#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// The first worksheet of an XLSX package as rows of display texts. Throws WorkbookError.
std::vector<std::vector<std::string>> readXlsxFirstSheet(std::string_view bytes);

}  // namespace tavrel
