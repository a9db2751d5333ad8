#pragma once
#include <stop_token>
#include <string_view>
#include <vector>

#include "core/tabular/workbook/sheet_cells.hpp"
#include "core/tabular/workbook/sheet_grid.hpp"
#include "core/tabular/workbook/xls_workbook.hpp"

namespace tavrel::tabular {

struct XlsSheet {
  SheetCells cells;
  std::vector<MergedRange> merges;
};

// The records of one worksheet, from its BOF at `offset` in the workbook stream to its EOF, as
// the display texts of its cells (in the workbook's number formats; a formula cell shows its
// stored result) and its merged ranges. Charts and other substreams inside it are skipped.
// Throws WorkbookError, or WorkStopped.
XlsSheet readXlsSheet(std::string_view stream, std::size_t offset, const XlsWorkbook& workbook,
                      const std::stop_token& stop);

}  // namespace tavrel::tabular
