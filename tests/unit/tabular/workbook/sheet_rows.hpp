#pragma once
#include <string>
#include <vector>

#include "core/tabular/csv/cell_table.hpp"
#include "core/tabular/workbook/workbook_reader.hpp"

namespace tavrel::test {

using Rows = std::vector<std::vector<std::string>>;

// The cells as rows of strings, to compare with what a test expects.
inline Rows rowsOf(const tabular::CellTable& table) {
  Rows rows(table.rowCount());
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < table.fieldCount(r); ++c) rows[r].emplace_back(table.field(r, c));
  return rows;
}

inline Rows rowsOf(const tabular::WorkbookSheet& sheet) {
  return rowsOf(sheet.cells);
}

}  // namespace tavrel::test
