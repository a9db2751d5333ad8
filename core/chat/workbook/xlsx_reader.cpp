/*
 * Gathers what the cells refer to before reading the cells: the parts are located first, then
 * shared strings and styles are loaded, and only then the sheet is read and assembled.
 */
#include "core/chat/workbook/xlsx_reader.hpp"

#include "core/chat/workbook/xlsx_package.hpp"
#include "core/chat/workbook/xlsx_shared_strings.hpp"
#include "core/chat/workbook/xlsx_sheet.hpp"
#include "core/chat/workbook/xlsx_sheet_reader.hpp"
#include "core/chat/workbook/xlsx_styles.hpp"
#include "core/chat/workbook/zip_archive.hpp"

namespace tavrel {

std::vector<std::vector<std::string>> readXlsxFirstSheet(std::string_view bytes) {
  ZipArchive zip(bytes);
  const WorkbookParts parts = locateWorkbookParts(zip);
  // A workbook may come without shared strings; the table is then empty.
  const std::vector<std::string> strings =
      parts.sharedStrings.empty() ? std::vector<std::string>() : readSharedStrings(zip, parts.sharedStrings);
  const CellStyles styles = parts.styles.empty() ? CellStyles() : readCellStyles(zip, parts.styles);
  SheetContent sheet = readSheet(zip, parts.firstSheet, SheetContext{strings, styles, parts.dates});
  return assembleSheet(std::move(sheet.rows), sheet.merges);
}

}  // namespace tavrel
