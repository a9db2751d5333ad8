#pragma once
#include <string>
#include <string_view>

namespace tavrel {

// The name without its last extension (a final dot and the non-dot characters after it);
// kept whole when nothing would remain.
std::string stripExtension(std::string_view fileName);

// .csv, .xlsx or .xls, in any letter case.
bool isSpreadsheetName(std::string_view fileName);
// .xlsx or .xls, in any letter case: read by the workbook reader rather than as CSV text.
bool isWorkbookName(std::string_view fileName);

// "spreadsheet", "document", "image" or "other", by the end of the name.
std::string attachmentKind(std::string_view fileName);

}  // namespace tavrel
