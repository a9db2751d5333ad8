#pragma once
#include <string_view>

#include "core/chat/workbook/workbook_reader.hpp"

namespace tavrel {

// The first worksheet of an XLSX package as the text each cell shows. Throws WorkbookError.
WorkbookSheet readXlsxFirstSheet(std::string_view bytes);

}  // namespace tavrel
