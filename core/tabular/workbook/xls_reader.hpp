#pragma once
#include <stop_token>
#include <string_view>

#include "core/tabular/workbook/workbook_reader.hpp"

namespace tavrel::tabular {

// The first worksheet of a BIFF (.xls) workbook as rows of texts, read with FreeXL, which
// gives values but not the cells' number formats: numbers show as General, dates as
// m/d/yyyy, date-times as m/d/yyyy h:mm and times as h:mm:ss. Throws WorkbookError, or
// WorkStopped once `stop` is requested (the child is killed at once).
WorkbookSheet readXlsFirstSheet(std::string_view bytes, std::stop_token stop = {});

}  // namespace tavrel::tabular
