/*
 * Takes an .xls file from raw bytes to a finished table: it finds the workbook stream, reads the
 * workbook-wide strings and styles, then the first worksheet's cells, and assembles them.
 */
#include "core/tabular/workbook/xls_reader.hpp"

#include <utility>

#include "core/base/work_stopped.hpp"
#include "core/tabular/workbook/compound_file.hpp"
#include "core/tabular/workbook/sheet_grid.hpp"
#include "core/tabular/workbook/workbook_failure.hpp"
#include "core/tabular/workbook/xls_sheet.hpp"
#include "core/tabular/workbook/xls_workbook.hpp"

namespace tavrel::tabular {

WorkbookSheet readXlsFirstSheet(std::string_view bytes, std::stop_token stop) {
  throwIfStopped(stop);
  // Excel 5 and 95 call the stream "Book".
  const auto stream = compoundFileStream(bytes, {"Workbook", "Book"});
  if (!stream) failWorkbook(workbook_messages::kUnreadable);
  const XlsWorkbook workbook = readXlsWorkbook(*stream, stop);
  // A workbook without a worksheet is no failure and gives a default table.
  if (!workbook.firstSheet) return {workbook.strings.text(), {}};
  XlsSheet sheet = readXlsSheet(*stream, *workbook.firstSheet, workbook, stop);
  // The table points into this text, so both are returned together.
  return {workbook.strings.text(),
          assembleSheet(std::move(sheet.cells), sheet.merges, *workbook.strings.text())};
}

}  // namespace tavrel::tabular
