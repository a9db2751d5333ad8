/*
 * Stores a sheet as one text buffer, one flat array of cell spans and a list of rows that each
 * point at their first span. Cells go to the row started last, so a row must be started before a
 * cell is set. Offsets below sharedBytes_ mean shared text and those from it on mean the sheet's
 * own buffer, a split that setText writes and append reads back.
 */
#include "core/tabular/workbook/sheet_cells.hpp"

#include <algorithm>

#include "core/base/utf8_text.hpp"
#include "core/tabular/workbook/workbook_failure.hpp"
#include "core/tabular/workbook/workbook_limits.hpp"

namespace tavrel::tabular {

namespace {

// Spans count offsets in 32 bits.
void checkOffset(std::uint64_t end) {
  if (end > UINT32_MAX) failWorkbook(workbook_messages::kTooLarge);
}

}  // namespace

void SheetCells::setCell(std::uint32_t column, std::uint32_t offset, std::uint32_t length) {
  const std::size_t at = rows_.back().firstCell + std::size_t{column};
  // Columns skipped on the way become empty spans: in a row of 2 cells, setting column 5 grows it
  // to 6.
  if (at >= cells_.size()) cells_.resize(at + 1);
  cells_[at] = CellSpan(offset, length);
  if (cells_[at].isLong()) longLengths_.add(offset, length);
}

void SheetCells::setText(std::uint32_t column, std::string_view text) {
  const std::size_t offset = sharedBytes_ + text_.size();
  if (isValidUtf8(text))
    text_ += text;
  else
    text_ += toValidUtf8(text);
  checkOffset(sharedBytes_ + text_.size());
  // The length is what the buffer grew by, as repaired text can differ in size from what came in.
  setCell(column, static_cast<std::uint32_t>(offset),
          static_cast<std::uint32_t>(sharedBytes_ + text_.size() - offset));
}

void SheetCells::setShared(std::uint32_t column, std::uint32_t offset, std::uint32_t length) {
  setCell(column, offset, length);
}

void SheetCells::append(SheetCells&& later) {
  checkOffset(sharedBytes_ + text_.size() + later.text_.size());
  checkOffset(cells_.size() + later.cells_.size());
  const auto textShift = static_cast<std::uint32_t>(text_.size());
  const auto cellShift = static_cast<std::uint32_t>(cells_.size());
  text_ += later.text_;
  cells_.insert(cells_.end(), later.cells_.begin(), later.cells_.end());
  // Only own text moves: with 100 shared bytes and 40 bytes already here, offset 105 becomes 145
  // while a shared offset of 30 stays.
  for (auto cell = cells_.begin() + cellShift; cell != cells_.end(); ++cell)
    if (!cell->empty() && cell->offset() >= sharedBytes_) cell->setOffset(cell->offset() + textShift);
  longLengths_.merge(later.longLengths_, static_cast<std::uint32_t>(sharedBytes_), textShift);
  rows_.insert(rows_.end(), later.rows_.begin(), later.rows_.end());
  for (auto row = rows_.end() - static_cast<std::ptrdiff_t>(later.rows_.size()); row != rows_.end(); ++row)
    row->firstCell += cellShift;
  later = SheetCells(sharedBytes_);
}

void SheetCells::reserveLike(const SheetCells& sample, double times) {
  const auto scaled = [times](std::size_t size, std::uint64_t limit) {
    return static_cast<std::size_t>(std::min(static_cast<double>(size) * times, static_cast<double>(limit)));
  };
  text_.reserve(scaled(sample.text_.size(), workbook_limits::kMaxTextBytes));
  cells_.reserve(scaled(sample.cells_.size(), workbook_limits::kMaxCells));
  rows_.reserve(scaled(sample.rows_.size(), workbook_limits::kMaxRows));
}

}  // namespace tavrel::tabular
