#include "core/tabular/workbook/sheet_cells.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/tabular/workbook/sheet_grid.hpp"
#include "tests/unit/tabular/workbook/sheet_rows.hpp"

namespace tavrel::tabular {
namespace {

using test::Rows;
using test::rowsOf;

// Parts of a sheet read apart (as runs of rows are) join into one table: copied texts move
// with their part, cells showing a shared string keep pointing into the shared text.
TEST(SheetCells, PartsJoinWithCopiedAndSharedCellsInPlace) {
  const std::string shared = "firstsecond";
  SheetCells sheet(shared.size());
  sheet.startRow(1);
  sheet.setText(0, "a");
  sheet.setShared(1, 5, 6);
  SheetCells later(shared.size());
  later.startRow(2);
  later.setShared(0, 0, 5);
  later.setText(2, "bad \xFF byte");
  later.startRow(0);
  later.setText(0, "again");
  later.setText(0, "later wins");
  sheet.append(std::move(later));
  EXPECT_EQ(rowsOf(assembleSheet(std::move(sheet), {}, shared)),
            (Rows{{"a", "second"}, {"first", "", "bad \xEF\xBF\xBD byte"}, {"later wins"}}));
}

}  // namespace
}  // namespace tavrel::tabular
