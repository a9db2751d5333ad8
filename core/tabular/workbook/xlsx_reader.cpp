/*
 * Reads the first worksheet in a fixed order: locate the parts, load shared strings and styles,
 * render the cells, then assemble the grid.
 */
#include "core/tabular/workbook/xlsx_reader.hpp"

#include <utility>

#include "core/tabular/workbook/xlsx_package.hpp"
#include "core/tabular/workbook/xlsx_shared_strings.hpp"
#include "core/tabular/workbook/xlsx_sheet.hpp"
#include "core/tabular/workbook/xlsx_sheet_reader.hpp"
#include "core/tabular/workbook/xlsx_styles.hpp"
#include "core/tabular/workbook/zip_archive.hpp"

namespace tavrel::tabular {

WorkbookSheet readXlsxFirstSheet(std::string_view bytes, std::stop_token stop) {
  ZipArchive zip(bytes, std::move(stop));
  const WorkbookParts parts = locateWorkbookParts(zip);
  std::shared_ptr<const std::string> sharedText;
  // The strings' index and the styles go before the sheet is assembled.
  SheetContent sheet = [&] {
    // The context passed to readSheet refers to these tables without owning them, so they must
    // live until it returns.
    const SharedStrings strings =
        parts.sharedStrings.empty() ? SharedStrings() : readSharedStrings(zip, parts.sharedStrings);
    const CellStyles styles = parts.styles.empty() ? CellStyles() : readCellStyles(zip, parts.styles);
    // Sharing ownership keeps the text alive after the index is gone; cells hold only offsets into
    // it.
    sharedText = strings.text();
    return readSheet(zip, parts.firstSheet, SheetContext{strings, styles, parts.dates});
  }();
  return {sharedText, assembleSheet(std::move(sheet.cells), sheet.merges, *sharedText)};
}

}  // namespace tavrel::tabular
