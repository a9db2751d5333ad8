#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <stop_token>
#include <string>
#include <vector>

#include "core/base/work_stopped.hpp"
#include "core/tabular/workbook/workbook_reader.hpp"
#include "tests/unit/tabular/workbook/sheet_rows.hpp"
#include "tests/unit/tabular/workbook/xls_fixture.hpp"

namespace tavrel::tabular {
namespace {

using test::le16;
using test::le32;
using test::Rows;
using test::rowsOf;
using test::XlsFixture;
namespace cells = test::biff_cells;

constexpr std::string_view kUnreadable = "Could not read this file";
constexpr std::string_view kTooLarge = "This workbook is too large to read.";
constexpr std::string_view kPasswordProtected =
    "This workbook is password-protected. Remove the password and try again.";

std::string fixture(std::string_view name) {
  std::ifstream file(std::string(TAVREL_FIXTURES_DIR) + "/workbook/" + std::string(name), std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

Rows rowsOfXls(const std::string& bytes) {
  return rowsOf(readWorkbookFirstSheet(bytes, "book.xls"));
}

// The message a workbook is refused with; "" when it reads.
std::string refusalOf(const std::string& bytes) {
  try {
    readWorkbookFirstSheet(bytes, "book.xls");
    return "";
  } catch (const WorkbookError& e) {
    return e.what();
  }
}

// The 32-bit field at `at`, overwritten.
void patch32(std::string& bytes, std::size_t at, std::uint32_t value) {
  bytes.replace(at, 4, le32(value));
}

// Where the FAT entry of a sector lies, in a file whose FAT fits one sector.
std::size_t fatEntry(const std::string& bytes, std::uint32_t sector) {
  const std::uint32_t fat = static_cast<unsigned char>(bytes[0x4C]) | static_cast<unsigned char>(bytes[0x4D])
                                                                          << 8;
  return (fat + 1) * 512 + 4 * sector;
}

std::uint32_t u32At(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

// The directory entry of the first stream (after the root entry).
std::size_t streamEntry(const std::string& bytes) {
  return (u32At(bytes, 0x30) + 1) * 512 + 128;
}

// Made with LibreOffice from basic.fods: a sheet of formatted numbers, dates, a boolean and
// formulas, in both date systems. The last formula's text result was stored as 0 by the writer.
TEST(XlsReader, ReadsTheFirstSheetAsItShows) {
  const Rows want = {
      {"Name", "Amount", "Count", "Day", "When", "Time", "Ratio"},
      {"Ann", "1,234.50", "42", "3/15/2023", "2023-03-15 18:30:00", "13:45:00", "0.333333333"},
      {},
      {"Bob & Co — Zoë", "-7", "", "last", "TRUE", "2469", "#DIV/0!", "0"},
  };
  EXPECT_EQ(rowsOfXls(fixture("basic.xls")), want);
  EXPECT_EQ(rowsOfXls(fixture("dates1904.xls")), want);
  // The bytes decide the format, not the name.
  EXPECT_EQ(rowsOf(readWorkbookFirstSheet(fixture("basic.xls"), "basic.xlsx")), want);
  // Four bytes of basic.xls changed so that a C library read past its buffers: read within bounds,
  // they change nothing the sheet shows.
  EXPECT_EQ(rowsOfXls(fixture("freexl_overread.xls")), want);
}

TEST(XlsReader, CellsShowTheTextOfTheirRecord) {
  XlsFixture book;
  book.formats = {{164, "0.0%"}, {165, "\"<\"@\">\""}};
  book.styleFormats = {0, 4, 164, 14, 22, 165};
  book.sharedStrings = {"shared", "\xE9 \xE0"};  // Latin-1
  book.sheet =
      cells::number(0, 0, 0, 1234.5) + cells::number(0, 1, 1, 1234.5) + cells::number(0, 2, 2, 0.125) +
      cells::number(0, 3, 3, 45000) + cells::number(0, 4, 4, 45000.75) +
      // RK: an integer, an integer in hundredths, the top of a double
      cells::rk(1, 0, 0, (42u << 2) | 2) + cells::rk(1, 1, 0, (1234u << 2) | 3) +
      cells::rk(1, 2, 0, 0x3FF80000) + cells::mulRk(1, 3, {{0, (7u << 2) | 2}, {1, (-5u << 2) | 2}}) +
      cells::shared(2, 0, 0, 0) + cells::shared(2, 1, 0, 1) + cells::shared(2, 2, 5, 0) +
      cells::label(2, 3, 0, "label") + cells::boolErr(2, 4, 1, false) + cells::boolErr(2, 5, 0, false) +
      cells::boolErr(2, 6, 0x07, true) + cells::formula(3, 0, 1, test::leDouble(2469)) +
      cells::formula(3, 1, 0, cells::formulaResult(0)) + cells::formulaString("Ann!") +
      cells::formula(3, 2, 0, cells::formulaResult(1, 1)) +
      cells::formula(3, 3, 0, cells::formulaResult(2, 0x2A)) +
      cells::formula(3, 4, 0, cells::formulaResult(3)) + cells::number(3, 5, 99, 0.5);
  const Rows want = {
      {"1234.5", "1,234.50", "12.5%", "3/15/2023", "3/15/2023 18:00"},
      {"42", "12.34", "1.5", "7", "-5.00"},
      {"shared", "é à", "<shared>", "label", "TRUE", "FALSE", "#DIV/0!"},
      {"2,469.00", "Ann!", "TRUE", "#N/A", "", "0.5"},
  };
  EXPECT_EQ(rowsOfXls(book.bytes()), want);
  book.padToBigStream = true;  // the same records outside the mini stream
  EXPECT_EQ(rowsOfXls(book.bytes()), want);
  book.padToBigStream = false;
  book.dates1904 = true;
  EXPECT_EQ(rowsOfXls(book.bytes())[0][3], "3/16/2027");
}

TEST(XlsReader, PlacesCellsByRowAndColumnOverTheUsedRange) {
  XlsFixture book;
  // Rows out of order and repeated, a gap column, a merged range, an empty formula text, and a
  // chart inside the sheet whose records are not the sheet's.
  const std::string chart = test::biffRecord(0x0809, le16(0x0600) + le16(0x0020) + std::string(12, '\0')) +
                            cells::label(0, 0, 0, "in the chart") + test::biffRecord(0x000A, "");
  book.sheet = cells::label(3, 2, 0, "d") + cells::label(1, 3, 0, "b") + chart + cells::label(1, 1, 0, "a") +
               cells::label(3, 4, 0, "e") + cells::label(1, 2, 0, "covered") + cells::label(3, 2, 0, "d2") +
               cells::merged({{1, 2, 1, 2}}) + cells::formula(5, 1, 0, cells::formulaResult(0)) +
               cells::formulaString("");
  const Rows want = {{"a", "", "b"}, {}, {"", "d2", "", "e"}};
  EXPECT_EQ(rowsOfXls(book.bytes()), want);
}

TEST(XlsReader, SharedStringsGoOnAcrossContinueRecords) {
  XlsFixture book;
  const std::string longText(20000, 'x');  // split twice, in the middle of its characters
  book.sharedStrings = {"first", longText, "after"};
  book.sheet = cells::shared(0, 0, 0, 0) + cells::shared(0, 1, 0, 1) + cells::shared(0, 2, 0, 2);
  EXPECT_EQ(rowsOfXls(book.bytes()), (Rows{{"first", longText, "after"}}));

  // A string whose characters switch from one byte to two at a record boundary, then one with
  // rich-text runs and phonetic data that run on into the next record, then a pair of UTF-16
  // surrogates cut by a boundary, then a string that starts a record (no flags byte before it).
  book.sharedStrings.clear();
  const std::string sst =
      test::biffRecord(0x00FC, le32(4) + le32(4) + le16(4) + '\0' + "ab");  // "ab" of "abçd"
  const std::string continued =
      test::biffRecord(0x003C, std::string("\x01", 1) + le16(0xE7) + le16('d') +  // "çd" in two bytes
                                   le16(2) + '\x0C' + le16(1) + le32(3) + "hi" + le32(0)) +  // runs, phonetic
      test::biffRecord(0x003C, std::string("ph!") + le16(2) + '\x01' + le16(0xD83D)) +
      test::biffRecord(0x003C, std::string("\x01", 1) + le16(0xDE00)) +
      test::biffRecord(0x003C, le16(3) + '\0' + "end");
  book.globals = sst + continued;
  book.sheet = cells::shared(0, 0, 0, 0) + cells::shared(0, 1, 0, 1) + cells::shared(0, 2, 0, 2) +
               cells::shared(0, 3, 0, 3);
  EXPECT_EQ(rowsOfXls(book.bytes()), (Rows{{"abçd", "hi", "😀", "end"}}));
}

// Excel 5 and 95 wrote texts as bytes in the workbook's code page, Windows 1252 unless a CODEPAGE
// record says otherwise.
TEST(XlsReader, ReadsExcel95WorkbooksInTheirCodePage) {
  XlsFixture book;
  book.biff5 = true;
  book.formats = {{164, "0.00"}};
  book.styleFormats = {0, 164};
  book.sheet = cells::byteLabel(0, 0, 0, "\x80 caf\xE9") + cells::number(0, 1, 1, 1.5) +
               cells::formula(0, 2, 0, cells::formulaResult(0)) + cells::byteFormulaString("\xAB!\xBB");
  EXPECT_EQ(rowsOfXls(book.bytes()), (Rows{{"€ café", "1.50", "«!»"}}));
  book.globals = test::biffRecord(0x0042, le16(1251));
  book.sheet = cells::byteLabel(0, 0, 0, "\xC0\xE1\xE2");
  EXPECT_EQ(rowsOfXls(book.bytes()), (Rows{{"Абв"}}));
}

TEST(XlsReader, StopsWhenAsked) {
  std::stop_source stop;
  stop.request_stop();
  EXPECT_THROW(readWorkbookFirstSheet(fixture("basic.xls"), "basic.xls", stop.get_token()), WorkStopped);
}

// Each hostile or broken file is refused with a message, within the file's bounds.
TEST(XlsReader, RefusesPasswordProtectedBrokenAndHostileFiles) {
  const std::string basic = fixture("basic.xls");
  const auto withSheet = [](std::string records) {
    XlsFixture book;
    book.sheet = std::move(records);
    return book.bytes();
  };
  const auto big = [](std::function<void(std::string&)> change) {
    XlsFixture book;
    book.sheet =
        test::biff_cells::label(0, 0, 0, std::string(6000, 'x'));  // the stream in sectors of its own
    std::string bytes = book.bytes();
    change(bytes);
    return bytes;
  };
  const auto small = [](std::function<void(std::string&)> change) {
    XlsFixture book;
    book.sheet = test::biff_cells::label(0, 0, 0, "x");  // the stream in the mini stream
    std::string bytes = book.bytes();
    change(bytes);
    return bytes;
  };
  const auto streamStart = [](const std::string& bytes) { return u32At(bytes, streamEntry(bytes) + 116); };
  XlsFixture withPassword;
  withPassword.globals = test::biffRecord(0x002F, le16(1) + std::string(52, '\0'));
  XlsFixture manyStrings;
  manyStrings.globals = test::biffRecord(0x00FC, le32(1) + le32(0xFFFFFFFF) + le16(1) + '\0' + "z");
  XlsFixture cutString;  // characters counted past the record, and no CONTINUE after it
  cutString.globals = test::biffRecord(0x00FC, le32(1) + le32(1) + le16(10) + '\0' + "abc");
  XlsFixture cutRuns;  // formatting runs counted past the strings' records
  cutRuns.globals = test::biffRecord(0x00FC, le32(1) + le32(1) + le16(1) + '\x08' + le16(0xFFFF) + "a");
  XlsFixture halfCharacter;
  halfCharacter.globals =
      test::biffRecord(0x00FC, le32(1) + le32(1) + le16(2) + '\x01' + std::string("a\0b", 3));
  // A DIFAT chain that comes back to itself needs more FAT sectors than the header lists.
  const std::string loopingDifat = [] {
    XlsFixture book;
    for (int i = 0; i < 50; ++i) book.sheet += test::biff_cells::label(i, 0, 0, std::string(4000, 'x'));
    std::string bytes = book.bytes();
    patch32(bytes, 0x2C, 109 + 127 + 1);  // FAT sectors
    patch32(bytes, 0x44, 3);              // the first DIFAT sector
    patch32(bytes, 0x48, 2);
    patch32(bytes, (3 + 1) * 512 + 508, 3);  // whose next is itself
    return bytes;
  }();
  struct Case {
    std::string_view name;
    std::string bytes;
    std::string_view message;
  };
  for (const auto& [name, bytes, message] : std::initializer_list<Case>{
           {"password", fixture("password.xls"), kPasswordProtected},
           {"password record", withPassword.bytes(), kPasswordProtected},
           {"truncated", basic.substr(0, 1500), kUnreadable},
           {"header only", basic.substr(0, 512), kUnreadable},
           {"half a header", basic.substr(0, 300), kUnreadable},
           {"last sector cut short", big([](std::string& b) { b.resize(b.size() - 1000); }), kUnreadable},
           {"sector chain that loops",
            big([&](std::string& b) { patch32(b, fatEntry(b, streamStart(b) + 3), streamStart(b)); }),
            kUnreadable},
           {"sector chain out of the file",
            big([&](std::string& b) { patch32(b, fatEntry(b, streamStart(b)), 0x00FFFFF0); }), kUnreadable},
           {"sector chain ending early",
            big([&](std::string& b) { patch32(b, fatEntry(b, streamStart(b)), 0xFFFFFFFE); }), kUnreadable},
           {"stream larger than the file",
            big([](std::string& b) { patch32(b, streamEntry(b) + 120, 0x7FFFFFFF); }), kUnreadable},
           {"directory out of the file", big([](std::string& b) { patch32(b, 0x30, 0x7FFFFFFF); }),
            kUnreadable},
           {"FAT larger than the file", big([](std::string& b) { patch32(b, 0x2C, 0xFFFFFFFF); }),
            kUnreadable},
           {"FAT sector out of the file", big([](std::string& b) { patch32(b, 0x4C, 0x00FFFFFF); }),
            kUnreadable},
           {"DIFAT chain that loops", loopingDifat, kUnreadable},
           {"mini sector chain that loops", small([&](std::string& b) {
              patch32(b, (u32At(b, 0x3C) + 1) * 512 + 4 * (streamStart(b) + 1), streamStart(b));
            }),
            kUnreadable},
           {"mini sector out of the mini FAT",
            small([&](std::string& b) { patch32(b, streamEntry(b) + 116, 5000); }), kUnreadable},
           {"no mini FAT", small([](std::string& b) { patch32(b, 0x3C, 0xFFFFFFFE); }), kUnreadable},
           {"sector size", small([](std::string& b) { b[0x1E] = 20; }), kUnreadable},
           {"no Workbook stream", small([](std::string& b) { b[streamEntry(b)] = 'B'; }), kUnreadable},
           {"BIFF5 text longer than its record",
            [] {
              XlsFixture book;
              book.biff5 = true;
              book.sheet = test::biffRecord(0x0204, cells::at(0, 0, 0) + le16(40) + "short");
              return book.bytes();
            }(),
            kUnreadable},
           {"neither BIFF8 nor BIFF5", small([](std::string& b) {
              const std::size_t at = b.find(std::string("\x09\x08\x10\x00\x00\x06", 6));
              b[at + 5] = 0x04;
            }),
            kUnreadable},
           {"record longer than the stream", withSheet(le16(0x0203) + le16(200) + "short"), kUnreadable},
           {"number record too short", withSheet(test::biffRecord(0x0203, le32(0))), kUnreadable},
           {"MULRK of a bad length",
            withSheet(test::biffRecord(0x00BD, le16(0) + le16(0) + le16(0) + le32(2) + le16(0) + le16(1))),
            kUnreadable},
           {"MULRK ending before it starts",
            withSheet(test::biffRecord(0x00BD, le16(0) + le16(5) + le16(0) + le32(2) + le16(4))),
            kUnreadable},
           {"MULRK too long for its columns",
            withSheet(test::biffRecord(0x00BD,
                                       le16(0) + le16(0) + le16(0) + le32(2) + le16(0) + le32(2) + le16(0))),
            kUnreadable},
           {"shared string out of the table", withSheet(cells::shared(0, 0, 0, 7)), kUnreadable},
           {"more strings counted than held", manyStrings.bytes(), kUnreadable},
           {"half a two-byte character", halfCharacter.bytes(), kUnreadable},
           {"string cut short", cutString.bytes(), kUnreadable},
           {"formatting runs cut short", cutRuns.bytes(), kUnreadable},
           {"column past the grid", withSheet(cells::label(0, 20000, 0, "far")), kUnreadable},
           {"merged ranges counted past the record",
            withSheet(test::biffRecord(0x00E5, le16(5000) + le32(0))), kUnreadable},
           {"sheet out of the stream", small([](std::string& b) {
              patch32(b, b.find(std::string("\x85\x00\x0C\x00", 4)) + 4, 0x00FFFFFF);
            }),
            kUnreadable},
           {"sheet pointing at the globals",
            small([](std::string& b) { patch32(b, b.find(std::string("\x85\x00\x0C\x00", 4)) + 4, 0); }),
            kUnreadable},
           {"used range too large",
            withSheet(cells::label(0, 0, 0, "a") + cells::label(65535, 255, 0, "z") +
                      cells::label(65535, 256, 0, "past")),
            kTooLarge},
       }) {
    EXPECT_EQ(refusalOf(bytes), message) << name;
  }
}

}  // namespace
}  // namespace tavrel::tabular
