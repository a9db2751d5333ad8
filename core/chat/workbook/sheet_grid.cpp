/*
 * Turns loosely numbered rows into a compact grid of texts. Rows are first placed by number, then
 * merged ranges are blanked except for their first cell, and last the empty edges are cut away.
 * Blanking must come before cutting, because merges use the sheet's own coordinates and a blanked
 * cell may leave an edge empty.
 */
#include "core/chat/workbook/sheet_grid.hpp"

#include <algorithm>

#include "core/chat/workbook/workbook_failure.hpp"
#include "core/chat/workbook/workbook_limits.hpp"

namespace tavrel {

namespace {

using Grid = std::vector<std::vector<std::string>>;

Grid placeRows(std::vector<SheetRow> rows) {
  Grid grid;
  grid.reserve(rows.size());
  std::size_t next = 0;
  for (SheetRow& row : rows) {
    // A row numbered 5 lands at index 4, and an unnumbered row after it at index 5.
    const std::size_t index = row.number > 0 ? row.number - 1 : next;
    // Checked before the resize below, so a huge row number fails instead of allocating.
    if (index >= workbook_limits::kMaxRows) failWorkbook(workbook_messages::kUnreadable);
    next = index + 1;
    if (index >= grid.size()) grid.resize(index + 1);
    auto& cells = grid[index];
    if (cells.empty()) {
      cells = std::move(row.cells);
      continue;
    }
    // The same row twice: later cells win.
    if (row.cells.size() > cells.size()) cells.resize(row.cells.size());
    // An empty cell in the repeated row leaves the earlier text in place.
    for (std::size_t c = 0; c < row.cells.size(); ++c)
      if (!row.cells[c].empty()) cells[c] = std::move(row.cells[c]);
  }
  return grid;
}

void clearMergedCells(Grid& grid, const std::vector<MergedRange>& merges) {
  // Without this, grid.size() - 1 below would wrap around.
  if (grid.empty()) return;
  std::uint64_t work = 0;
  for (const MergedRange& range : merges) {
    const std::size_t lastRow = std::min<std::size_t>(range.lastRow, grid.size() - 1);
    for (std::size_t r = range.firstRow; r <= lastRow; ++r) {
      // Work is counted per row visited over all ranges together, which bounds many tall or
      // overlapping merges.
      if (++work > workbook_limits::kMaxMergeWork) failWorkbook(workbook_messages::kTooLarge);
      auto& cells = grid[r];
      // The exclusive end is clipped to the cells the row really has, so a merge adds none.
      const std::size_t lastColumn = std::min<std::size_t>(range.lastColumn + std::size_t{1}, cells.size());
      for (std::size_t c = range.firstColumn; c < lastColumn; ++c)
        if (r != range.firstRow || c != range.firstColumn) cells[c].clear();
    }
  }
}

}  // namespace

Grid assembleSheet(std::vector<SheetRow> rows, const std::vector<MergedRange>& merges) {
  Grid grid = placeRows(std::move(rows));
  clearMergedCells(grid, merges);
  // Starts at the limit, meaning that no text has been found yet.
  std::size_t firstColumn = workbook_limits::kMaxColumns;
  for (auto& cells : grid) {
    while (!cells.empty() && cells.back().empty()) cells.pop_back();
    for (std::size_t c = 0; c < cells.size() && c < firstColumn; ++c)
      if (!cells[c].empty()) firstColumn = c;
  }
  while (!grid.empty() && grid.back().empty()) grid.pop_back();
  const auto firstRow =
      std::find_if(grid.begin(), grid.end(), [](const auto& cells) { return !cells.empty(); });
  grid.erase(grid.begin(), firstRow);
  // A row that still has cells ends in a text, so it is longer than firstColumn and the erase
  // stays in range.
  if (firstColumn > 0 && firstColumn < workbook_limits::kMaxColumns)
    for (auto& cells : grid)
      if (!cells.empty())
        cells.erase(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(firstColumn));
  return grid;
}

}  // namespace tavrel
