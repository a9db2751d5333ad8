#pragma once
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// A workbook that cannot be read; what() is a message for the user ("Could not read this file"
// when there is nothing more specific to say).
class WorkbookError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The first sheet of an XLSX or XLS workbook, as rows of the text each cell shows. The bytes
// tell the format (an XLSX saved under an .xls name still opens), so `fileName` only names the
// file. Rows cover the sheet's used range; a blank row inside it has no cells, and a row ends
// at its last cell that shows text. Throws WorkbookError with a message for the user.
std::vector<std::vector<std::string>> readWorkbookFirstSheet(std::string_view bytes,
                                                             std::string_view fileName);

}  // namespace tavrel
