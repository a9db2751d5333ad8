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

// The first sheet of an XLSX or XLS workbook (chosen by `fileName`'s extension), as rows of
// the text each cell shows. Throws WorkbookError.
std::vector<std::vector<std::string>> readWorkbookFirstSheet(std::string_view bytes, std::string_view fileName);

}  // namespace tavrel
