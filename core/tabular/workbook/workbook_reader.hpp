#pragma once
#include <memory>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/tabular/csv/cell_table.hpp"

namespace tavrel::tabular {

// A workbook that cannot be read; what() is a message for the user ("Could not read this file"
// when there is nothing more specific to say).
class WorkbookError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A workbook's sheet as rows of the text each cell shows. Cells that show a shared string as it
// is point into `sharedText` (null when there is none), which the holder keeps with the table.
struct WorkbookSheet {
  std::shared_ptr<const std::string> sharedText;
  CellTable cells;
};

// The first sheet of an XLSX or XLS workbook. The bytes tell the format (an XLSX saved under
// an .xls name still opens), so `fileName` only names the file. Rows cover the sheet's used
// range; a blank row inside it has no cells, and a row ends at its last cell that shows text.
// A used range of more cells than the reader's limit is refused. Throws WorkbookError with a
// message for the user, or WorkStopped once `stop` is requested.
WorkbookSheet readWorkbookFirstSheet(std::string_view bytes, std::string_view fileName,
                                     std::stop_token stop = {});

}  // namespace tavrel::tabular
