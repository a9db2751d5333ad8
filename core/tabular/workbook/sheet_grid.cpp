#include "core/tabular/workbook/sheet_grid.hpp"

#include <algorithm>

#include "core/tabular/workbook/workbook_failure.hpp"
#include "core/tabular/workbook/workbook_limits.hpp"

namespace tavrel::tabular {

namespace {

using Row = SheetCells::Row;

// The cells of rows[r] are [rows[r].firstCell, endOf(r)).
class RowCells {
 public:
  explicit RowCells(SheetCells& sheet) : rows_(sheet.rows()), cells_(sheet.cells()) {}
  std::uint32_t endOf(std::size_t r) const {
    return r + 1 < rows_.size() ? rows_[r + 1].firstCell : static_cast<std::uint32_t>(cells_.size());
  }
  // The end of the row's cells once the empty ones at its end are dropped.
  std::uint32_t trimmedEndOf(std::size_t r) const {
    std::uint32_t end = endOf(r);
    while (end > rows_[r].firstCell && cells_[end - 1].empty()) --end;
    return end;
  }

 private:
  const std::vector<Row>& rows_;
  const std::vector<CellSpan>& cells_;
};

// The same row read twice: one row holding the cells of both, the later ones winning. Only a
// sheet with rows out of order or repeated gets here, so its cells are laid out afresh.
void mergeRepeatedRows(SheetCells& sheet) {
  std::vector<Row>& rows = sheet.rows();
  std::vector<CellSpan>& cells = sheet.cells();
  struct Read {
    std::uint32_t number, first, end;
  };
  std::vector<Read> read;
  read.reserve(rows.size());
  const RowCells rowCells(sheet);
  for (std::size_t r = 0; r < rows.size(); ++r)
    read.push_back({rows[r].number, rows[r].firstCell, rowCells.endOf(r)});
  std::stable_sort(read.begin(), read.end(),
                   [](const Read& a, const Read& b) { return a.number < b.number; });
  std::vector<CellSpan> merged;
  merged.reserve(cells.size());
  rows.clear();
  for (auto group = read.begin(); group != read.end();) {
    const auto groupEnd =
        std::find_if(group, read.end(), [&](const Read& row) { return row.number != group->number; });
    std::uint32_t width = 0;
    for (auto row = group; row != groupEnd; ++row) width = std::max(width, row->end - row->first);
    const auto first = static_cast<std::uint32_t>(merged.size());
    merged.resize(merged.size() + width);
    for (auto row = group; row != groupEnd; ++row)
      for (std::uint32_t c = row->first; c < row->end; ++c)
        if (!cells[c].empty()) merged[first + c - row->first] = cells[c];
    rows.push_back({group->number, first});
    group = groupEnd;
  }
  cells = std::move(merged);
}

// Every row gets its number (one without follows the previous row), and the rows come in order,
// each once.
void placeRows(SheetCells& sheet) {
  std::vector<Row>& rows = sheet.rows();
  bool ordered = true;
  std::uint32_t next = 1;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    Row& row = rows[r];
    if (row.number == 0) row.number = next;
    if (row.number > workbook_limits::kMaxRows) failWorkbook(workbook_messages::kUnreadable);
    next = row.number + 1;
    ordered = ordered && (r == 0 || row.number > rows[r - 1].number);
  }
  if (!ordered) mergeRepeatedRows(sheet);
}

void clearMergedCells(SheetCells& sheet, const std::vector<MergedRange>& merges) {
  const std::vector<Row>& rows = sheet.rows();
  std::vector<CellSpan>& cells = sheet.cells();
  if (rows.empty()) return;
  const RowCells rowCells(sheet);
  const std::uint32_t lastIndex = rows.back().number - 1;
  std::uint64_t work = 0;  // the rows each range covers, blank ones included
  for (const MergedRange& range : merges) {
    const std::uint32_t lastRow = std::min(range.lastRow, lastIndex);
    if (range.firstRow > lastRow) continue;
    work += lastRow - range.firstRow + 1;
    if (work > workbook_limits::kMaxMergeWork) failWorkbook(workbook_messages::kTooLarge);
    const auto from =
        std::lower_bound(rows.begin(), rows.end(), range.firstRow,
                         [](const Row& row, std::uint32_t index) { return row.number - 1 < index; });
    for (auto r = static_cast<std::size_t>(from - rows.begin());
         r < rows.size() && rows[r].number - 1 <= lastRow; ++r) {
      const std::uint32_t first = rows[r].firstCell;
      const std::uint32_t width = rowCells.endOf(r) - first;
      for (std::uint32_t c = range.firstColumn; c < std::min<std::uint32_t>(range.lastColumn + 1, width); ++c)
        if (rows[r].number - 1 != range.firstRow || c != range.firstColumn) cells[first + c] = CellSpan();
    }
  }
}

// The rows are profiled over the whole used range, the empty cells of short rows included, so the
// cell limit holds for the range and not only for the cells the sheet spells out: a few cells
// in far corners would otherwise stand for billions.
void refuseLargeUsedRange(SheetCells& sheet, std::uint32_t firstColumn) {
  const std::vector<Row>& rows = sheet.rows();
  const RowCells rowCells(sheet);
  std::uint32_t firstRow = 0, lastRow = 0, width = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::uint32_t used = rowCells.trimmedEndOf(r) - rows[r].firstCell;
    if (used == 0) continue;
    if (firstRow == 0) firstRow = rows[r].number;
    lastRow = rows[r].number;
    width = std::max(width, used - firstColumn);
  }
  if (firstRow > 0 && std::uint64_t{lastRow - firstRow + 1} * width > workbook_limits::kMaxCells)
    failWorkbook(workbook_messages::kTooLarge);
}

}  // namespace

CellTable assembleSheet(SheetCells sheet, const std::vector<MergedRange>& merges,
                        std::string_view sharedText) {
  placeRows(sheet);
  clearMergedCells(sheet, merges);
  std::vector<Row>& rows = sheet.rows();
  std::vector<CellSpan>& cells = sheet.cells();
  const RowCells rowCells(sheet);

  // The used range starts at the first column with text in any row.
  std::uint32_t firstColumn = workbook_limits::kMaxColumns;
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::uint32_t c = rows[r].firstCell, end = rowCells.trimmedEndOf(r);
         c < end && c - rows[r].firstCell < firstColumn; ++c)
      if (!cells[c].empty()) firstColumn = c - rows[r].firstCell;
  refuseLargeUsedRange(sheet, firstColumn);

  // The kept cells move to the front, row by row (never past a row not yet moved); a row with
  // none between two kept ones is blank, and those before the first and after the last go.
  std::vector<std::uint32_t> rowStarts{0};
  if (!rows.empty()) rowStarts.reserve(rows.back().number - rows.front().number + 2);
  std::uint32_t kept = 0;
  std::uint32_t lastKept = 0;  // the number of the last kept row
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::uint32_t first = rows[r].firstCell, end = rowCells.trimmedEndOf(r);
    if (end == first) continue;
    if (lastKept > 0) rowStarts.insert(rowStarts.end(), rows[r].number - lastKept - 1, kept);
    lastKept = rows[r].number;
    if (kept != first + firstColumn)
      std::copy(cells.begin() + first + firstColumn, cells.begin() + end, cells.begin() + kept);
    kept += end - first - firstColumn;
    rowStarts.push_back(kept);
  }
  std::vector<Row>().swap(rows);
  cells.resize(kept);
  return CellTable::fromSpans(sharedText, std::move(sheet.text()), std::move(cells),
                              std::move(sheet.longLengths()), std::move(rowStarts));
}

}  // namespace tavrel::tabular
