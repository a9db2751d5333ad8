/*
 * Throws a WorkbookError on each call, without looking at its arguments.
 */
#include "core/chat/workbook/workbook_reader.hpp"

namespace tavrel {

std::vector<std::vector<std::string>> readWorkbookFirstSheet(std::string_view, std::string_view) {
  throw WorkbookError("Could not read this file");
}

}  // namespace tavrel
