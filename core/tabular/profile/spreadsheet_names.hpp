#pragma once
#include <string_view>

namespace tavrel::tabular {

// .csv, .xlsx or .xls, in any letter case.
bool isSpreadsheetName(std::string_view fileName);
// .xlsx or .xls, in any letter case: read by the workbook reader rather than as CSV text.
bool isWorkbookName(std::string_view fileName);

}  // namespace tavrel::tabular
