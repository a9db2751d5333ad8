#pragma once
#include <stop_token>
#include <string_view>

#include "core/tabular/workbook/workbook_reader.hpp"

namespace tavrel::tabular {

// The first worksheet of a BIFF8 or BIFF5 (.xls) workbook as rows of the text each cell shows, in the
// workbook's number formats, as readXlsxFirstSheet gives them. Every field is read within its
// record, and every record within the workbook stream. Throws WorkbookError, or WorkStopped
// once `stop` is requested.
WorkbookSheet readXlsFirstSheet(std::string_view bytes, std::stop_token stop = {});

}  // namespace tavrel::tabular
