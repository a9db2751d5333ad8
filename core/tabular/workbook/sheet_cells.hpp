#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/tabular/csv/cell_table.hpp"

namespace tavrel::tabular {

// The cells of a sheet as read, row by row: each row has its number and its cells by column
// (the gaps between them empty), as spans of one text buffer. A cell's text is copied into the
// buffer, repaired if it is not valid UTF-8; a cell that shows a shared string as it is points
// into the shared-string text instead, which the offsets count first, as a CellTable's do.
class SheetCells {
 public:
  struct Row {
    std::uint32_t number;     // 1-based; 0 when the row has no number and follows the previous one
    std::uint32_t firstCell;  // index in cells()
  };

  explicit SheetCells(std::size_t sharedBytes) : sharedBytes_(sharedBytes) {}

  void startRow(std::uint32_t number) {
    rows_.push_back({number, static_cast<std::uint32_t>(cells_.size())});
  }
  // Cells of the row being read (the last one started), up to its last set cell.
  std::size_t width() const { return cells_.size() - rows_.back().firstCell; }
  // Set a cell of the row being read; a cell set again takes the later text.
  void setText(std::uint32_t column, std::string_view text);
  // The cell shows the shared-string text at [offset, offset + length).
  void setShared(std::uint32_t column, std::uint32_t offset, std::uint32_t length);
  // The rows of `later`, read with the same shared strings, after these.
  void append(SheetCells&& later);
  // Room for `times` the cells, rows and text `sample` holds (within the workbook limits), so
  // that a sheet appended to in parts like it does not move its buffers as it grows.
  void reserveLike(const SheetCells& sample, double times);

  std::size_t sharedBytes() const { return sharedBytes_; }
  std::vector<Row>& rows() { return rows_; }
  std::vector<CellSpan>& cells() { return cells_; }
  std::string& text() { return text_; }
  LongSpanLengths& longLengths() { return longLengths_; }

 private:
  void setCell(std::uint32_t column, std::uint32_t offset, std::uint32_t length);

  std::size_t sharedBytes_;
  std::string text_;
  std::vector<CellSpan> cells_;
  LongSpanLengths longLengths_;
  std::vector<Row> rows_;
};

}  // namespace tavrel::tabular
