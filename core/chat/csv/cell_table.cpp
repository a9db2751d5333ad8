/*
 * Packs rows of strings into a table whose cell text lies end to end in one buffer. Cells "ab" and
 * "c" get offsets 0 and 2, and after each row the running cell count is stored.
 */
#include "core/chat/csv/cell_table.hpp"

#include <stdexcept>

#include "core/chat/csv/utf8_text.hpp"

namespace tavrel {

CellTable CellTable::fromRows(const std::vector<std::vector<std::string>>& rows) {
  CellTable table;
  std::size_t fieldCount = 0;
  for (const auto& row : rows) fieldCount += row.size();
  table.fields_.reserve(fieldCount);
  table.rowStarts_.reserve(rows.size() + 1);
  for (const auto& row : rows) {
    for (const auto& cell : row) {
      const std::size_t offset = table.owned_.size();
      table.owned_ += isValidUtf8(cell) ? cell : toValidUtf8(cell);
      // Checked before the offset and length are cut to 32 bits.
      if (table.owned_.size() > UINT32_MAX) throw std::length_error("table text too large");
      table.fields_.push_back(
          {static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(table.owned_.size() - offset)});
    }
    table.rowStarts_.push_back(static_cast<std::uint32_t>(table.fields_.size()));
  }
  return table;
}

}  // namespace tavrel
