/*
 * Throws the message as a WorkbookError, so a call never returns.
 */
#include "core/chat/workbook/workbook_failure.hpp"

#include <string>

#include "core/chat/workbook/workbook_reader.hpp"

namespace tavrel {

void failWorkbook(std::string_view message) {
  throw WorkbookError(std::string(message));
}

}  // namespace tavrel
