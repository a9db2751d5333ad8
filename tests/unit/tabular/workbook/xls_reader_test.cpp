#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stop_token>
#include <string>
#include <vector>

#include "core/base/work_stopped.hpp"
#include "core/tabular/workbook/workbook_reader.hpp"
#include "tests/unit/tabular/workbook/sheet_rows.hpp"

namespace tavrel::tabular {
namespace {

using test::Rows;
using test::rowsOf;

std::string fixture(std::string_view name) {
  std::ifstream file(std::string(TAVREL_FIXTURES_DIR) + "/workbook/" + std::string(name), std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// FreeXL gives values without their formats: numbers show as General, booleans as numbers,
// and cells holding formulas stay empty.
TEST(XlsReader, ReadsTheFirstSheetAsFreeXlAllows) {
  const Rows want = {
      {"Name", "Amount", "Count", "Day", "When", "Time", "Ratio"},
      {"Ann", "1234.5", "42", "3/15/2023", "3/15/2023 18:30", "13:45:00", "0.333333333"},
      {},
      {"Bob & Co — Zoë", "-7", "", "last", "1"},
  };
  EXPECT_EQ(rowsOf(readWorkbookFirstSheet(fixture("basic.xls"), "basic.xls")), want);
  EXPECT_EQ(rowsOf(readWorkbookFirstSheet(fixture("dates1904.xls"), "dates1904.xls")), want);
  // The bytes decide the format, not the name.
  EXPECT_EQ(rowsOf(readWorkbookFirstSheet(fixture("basic.xls"), "basic.xlsx")), want);
}

TEST(XlsReader, StopsWhenAsked) {
  std::stop_source stop;
  stop.request_stop();
  EXPECT_THROW(readWorkbookFirstSheet(fixture("basic.xls"), "basic.xls", stop.get_token()), WorkStopped);
}

TEST(XlsReader, RefusesPasswordProtectedAndBrokenFiles) {
  const std::string basic = fixture("basic.xls");
  struct Case {
    std::string_view name;
    std::string bytes;
    std::string_view message;
  };
  for (const auto& [name, bytes, message] : std::initializer_list<Case>{
           {"password", fixture("password.xls"),
            "This workbook is password-protected. Remove the password and try again."},
           {"truncated", basic.substr(0, 1500), "Could not read this file"},
           // FreeXL reads past its buffer on this one (valgrind and ASan show it): it is read in
           // a child process, so at worst that process dies.
           {"crafted to make FreeXL over-read", fixture("freexl_overread.xls"), "Could not read this file"},
           {"header only", basic.substr(0, 512), "Could not read this file"},
       }) {
    try {
      readWorkbookFirstSheet(bytes, "book.xls");
      ADD_FAILURE() << name << ": no error";
    } catch (const WorkbookError& e) {
      EXPECT_EQ(std::string_view(e.what()), message) << name;
    }
  }
}

}  // namespace
}  // namespace tavrel::tabular
