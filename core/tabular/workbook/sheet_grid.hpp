#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/tabular/csv/cell_table.hpp"
#include "core/tabular/workbook/sheet_cells.hpp"

namespace tavrel::tabular {

// 0-based, inclusive.
struct MergedRange {
  std::uint32_t firstRow = 0, firstColumn = 0, lastRow = 0, lastColumn = 0;
};

// The rows of the sheet's used range: rows placed by number (the blank rows between them kept,
// as rows without cells), merged ranges keeping their text in their first cell only, empty
// cells at the end of a row dropped, and the empty rows before and after and the empty columns
// before the used range left out. A used range of more than the cell limit is refused. The table
// takes over the cells' buffers and refers to `sharedText` (the shared strings the cells were
// read with), which must outlive it.
CellTable assembleSheet(SheetCells sheet, const std::vector<MergedRange>& merges,
                        std::string_view sharedText);

}  // namespace tavrel::tabular
