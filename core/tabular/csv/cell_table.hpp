#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/tabular/csv/cell_span.hpp"

namespace tavrel::tabular {

// Rows of cell texts kept compactly: a cell is a stretch of the text it was read from, or of
// one buffer the table owns (quoted cells that lost their quotes, a workbook's display texts),
// so reading a large file costs no allocation per cell. A table made by parseDelimitedText
// refers to that text, which must outlive it.
class CellTable {
 public:
  CellTable() = default;

  // A table laid out by its reader: `fields` lie in `text` (which must outlive the table) or
  // `owned` (their offsets after text's size) and hold valid UTF-8, the long ones' lengths in
  // `longLengths`; `rowStarts` holds the index of each row's first field, then the end.
  static CellTable fromSpans(std::string_view text, std::string owned, std::vector<CellSpan> fields,
                             LongSpanLengths longLengths, std::vector<std::uint32_t> rowStarts);

  std::size_t rowCount() const { return rowStarts_.size() - 1; }
  std::size_t fieldCount(std::size_t row) const { return rowStarts_[row + 1] - rowStarts_[row]; }
  // The field, or "" when the row is shorter.
  std::string_view field(std::size_t row, std::size_t index) const {
    const std::uint32_t first = rowStarts_[row];
    if (index >= rowStarts_[row + 1] - first) return {};
    return textOf(fields_[first + index]);
  }

 private:
  // Spans always lie inside their buffer, so no bounds are checked here.
  std::string_view textOf(CellSpan span) const {
    const std::uint32_t offset = span.offset();
    const char* const start =
        offset < text_.size() ? text_.data() + offset : owned_.data() + (offset - text_.size());
    return {start, span.isLong() ? longLengths_.at(offset) : span.shortLength()};
  }

  friend class DelimitedTextParser;

  std::string_view text_;
  std::string owned_;
  std::vector<CellSpan> fields_;
  LongSpanLengths longLengths_;
  std::vector<std::uint32_t> rowStarts_{0};  // index of each row's first field, then the end
};

}  // namespace tavrel::tabular
