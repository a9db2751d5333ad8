/*
 * Assembles a table from a reader's finished parts without checking them; the buffers are moved
 * in, while `text` is only viewed and not copied.
 */
#include "core/tabular/csv/cell_table.hpp"

namespace tavrel::tabular {

CellTable CellTable::fromSpans(std::string_view text, std::string owned, std::vector<CellSpan> fields,
                               LongSpanLengths longLengths, std::vector<std::uint32_t> rowStarts) {
  CellTable table;
  table.text_ = text;
  table.owned_ = std::move(owned);
  table.fields_ = std::move(fields);
  table.longLengths_ = std::move(longLengths);
  table.rowStarts_ = std::move(rowStarts);
  return table;
}

}  // namespace tavrel::tabular
