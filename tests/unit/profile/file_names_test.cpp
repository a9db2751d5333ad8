#include "core/chat/profile/file_names.hpp"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(StripExtension, RemovesOnlyTheLastExtension) {
  struct Case {
    std::string_view name, want;
  };
  for (auto [name, want] : std::initializer_list<Case>{
           {"sales.2024.csv", "sales.2024"},
           {"notes", "notes"},
           {"trailing.", "trailing."},
           {".csv", ".csv"},  // nothing would remain
           {"a..csv", "a."},
           {"report.final.XLSX", "report.final"},
       })
    EXPECT_EQ(stripExtension(name), want) << name;
}

TEST(FileKinds, TestTheEndOfTheNameInAnyCase) {
  struct Case {
    std::string_view name;
    bool spreadsheet, workbook;
    std::string_view kind;
  };
  for (auto [name, spreadsheet, workbook, kind] : std::initializer_list<Case>{
           {"Sales.CSV", true, false, "spreadsheet"},
           {"book.xlsx", true, true, "spreadsheet"},
           {"old.XLS", true, true, "spreadsheet"},
           {"data.csv.txt", false, false, "document"},
           {"deck.pptx", false, false, "document"},
           {"README.md", false, false, "document"},
           {"photo.JPEG", false, false, "image"},
           {"icon.svg", false, false, "image"},
           {"notes", false, false, "other"},
           {"archive.zip", false, false, "other"},
           {"csv", false, false, "other"},
       }) {
    EXPECT_EQ(isSpreadsheetName(name), spreadsheet) << name;
    EXPECT_EQ(isWorkbookName(name), workbook) << name;
    EXPECT_EQ(attachmentKind(name), kind) << name;
  }
}

}  // namespace
}  // namespace tavrel
