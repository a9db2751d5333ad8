/*
 * Checks that a file name alone, by its ending and in any letter case, decides whether it is a
 * spreadsheet and whether it is a workbook.
 */
#include "core/tabular/profile/spreadsheet_names.hpp"

#include <gtest/gtest.h>

namespace tavrel::tabular {
namespace {

TEST(SpreadsheetNames, TestTheEndOfTheNameInAnyCase) {
  struct Case {
    std::string_view name;
    bool spreadsheet, workbook;
  };
  // Only the last ending counts, so data.csv.txt is refused, and a bare "csv" has no dot before
  // it. CSV is a spreadsheet but not a workbook.
  for (auto [name, spreadsheet, workbook] : std::initializer_list<Case>{
           {"Sales.CSV", true, false},
           {"book.xlsx", true, true},
           {"old.XLS", true, true},
           {"data.csv.txt", false, false},
           {"deck.pptx", false, false},
           {"README.md", false, false},
           {"photo.JPEG", false, false},
           {"icon.svg", false, false},
           {"notes", false, false},
           {"archive.zip", false, false},
           {"csv", false, false},
       }) {
    EXPECT_EQ(isSpreadsheetName(name), spreadsheet) << name;
    EXPECT_EQ(isWorkbookName(name), workbook) << name;
  }
}

}  // namespace
}  // namespace tavrel::tabular
