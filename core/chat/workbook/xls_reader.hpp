#pragma once
#include <string_view>

#include "core/chat/workbook/workbook_reader.hpp"

namespace tavrel {

// The first worksheet of a BIFF (.xls) workbook as rows of texts, read with FreeXL, which
// gives values but not the cells' number formats: numbers show as General, dates as
// m/d/yyyy, date-times as m/d/yyyy h:mm and times as h:mm:ss. Throws WorkbookError.
WorkbookSheet readXlsFirstSheet(std::string_view bytes);

}  // namespace tavrel
