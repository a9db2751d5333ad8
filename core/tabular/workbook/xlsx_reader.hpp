#pragma once
#include <stop_token>
#include <string_view>

#include "core/tabular/workbook/workbook_reader.hpp"

namespace tavrel::tabular {

// The first worksheet of an XLSX package as the text each cell shows. Throws WorkbookError, or
// WorkStopped once `stop` is requested.
WorkbookSheet readXlsxFirstSheet(std::string_view bytes, std::stop_token stop = {});

}  // namespace tavrel::tabular
