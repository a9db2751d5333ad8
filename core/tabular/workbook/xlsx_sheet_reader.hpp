#pragma once
#include <string_view>
#include <vector>

#include "core/tabular/workbook/sheet_cells.hpp"
#include "core/tabular/workbook/sheet_grid.hpp"

namespace tavrel::tabular {

class ZipArchive;
struct SheetContext;

struct SheetContent {
  SheetCells cells;
  std::vector<MergedRange> merges;
};

// Reads a worksheet part. A large sheet is cut, as it inflates, into runs of whole <row>
// elements that worker threads parse at the same time; what lies before the first row and
// after the last (merged cells) is parsed on its own. Should a cut not fall between rows
// (a "</row>" inside CDATA, say), the sheet is read again in one pass: the result never
// depends on the cutting.
SheetContent readSheet(ZipArchive& zip, std::string_view part, const SheetContext& context);

}  // namespace tavrel::tabular
