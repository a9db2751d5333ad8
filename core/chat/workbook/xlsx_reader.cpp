#include "core/chat/workbook/xlsx_reader.hpp"

#include "core/chat/workbook/cell_budget.hpp"
#include "core/chat/workbook/xlsx_package.hpp"
#include "core/chat/workbook/xlsx_part.hpp"
#include "core/chat/workbook/xlsx_shared_strings.hpp"
#include "core/chat/workbook/xlsx_sheet.hpp"
#include "core/chat/workbook/xlsx_styles.hpp"
#include "core/chat/workbook/zip_archive.hpp"

namespace tavrel {

std::vector<std::vector<std::string>> readXlsxFirstSheet(std::string_view bytes) {
  ZipArchive zip(bytes);
  const WorkbookParts parts = locateWorkbookParts(zip);
  const std::vector<std::string> strings =
      parts.sharedStrings.empty() ? std::vector<std::string>() : readSharedStrings(zip, parts.sharedStrings);
  const CellStyles styles = parts.styles.empty() ? CellStyles() : readCellStyles(zip, parts.styles);
  const SheetContext context{strings, styles, parts.dates};
  CellBudget budget;
  SheetHandler sheet(context, budget);
  parseXmlPart(zip, parts.firstSheet, sheet);
  return assembleSheet(sheet.takeRows(), sheet.merges());
}

}  // namespace tavrel
