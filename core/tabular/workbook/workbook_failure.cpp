/*
 * Turns a message into a thrown WorkbookError that owns its copy of the text.
 */
#include "core/tabular/workbook/workbook_failure.hpp"

#include <string>

#include "core/tabular/workbook/workbook_reader.hpp"

namespace tavrel::tabular {

void failWorkbook(std::string_view message) {
  throw WorkbookError(std::string(message));
}

}  // namespace tavrel::tabular
