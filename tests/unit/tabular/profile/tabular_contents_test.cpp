/*
 * Checks how a file's name and bytes become TabularContents, with headers, rows and cells looked
 * up by row and header position. The name picks the reader: CSV text is decoded, its delimiter
 * detected and its rows fitted to the header, while workbook names go to a separate reader. Files
 * that cannot be read or are too big end in a TabularReadError whose message the tests compare
 * word for word. The last test covers how long the bytes must live.
 */
#include "core/tabular/profile/tabular_contents.hpp"

#include <gtest/gtest.h>

#include "tests/unit/tabular/profile/shared_bytes.hpp"

namespace tavrel::tabular {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Walks the headers rather than the cells of each line, so every row comes out as wide as the
// header.
Rows recordsOf(const TabularContents& contents) {
  Rows rows(contents.rowCount());
  for (std::size_t row = 0; row < contents.rowCount(); ++row)
    for (std::size_t header = 0; header < contents.headers().size(); ++header)
      rows[row].emplace_back(contents.cell(row, header));
  return rows;
}

TEST(ReadTabularFile, BuildsHeadersAndRowRecordsFromCsvText) {
  struct Case {
    std::string_view bytes;
    std::vector<std::string> headers;
    Rows rows;
  };
  // An empty header is named after its position counted from one, so the second becomes column_2.
  // A byte that is not valid UTF-8, such as the lone E9, turns into the three bytes EF BF BD.
  for (const auto& [bytes, headers, rows] : std::initializer_list<Case>{
           {"id,,name\n1,x,Ann", {"id", "column_2", "name"}, {{"1", "x", "Ann"}}},
           {"a,b,c\n1\n1,2,3,4", {"a", "b", "c"}, {{"1", "", ""}, {"1", "2", "3"}}},  // padded and cut
           {"a;b\n1;2,5", {"a", "b"}, {{"1", "2,5"}}},                      // the detected delimiter
           {"\xEF\xBB\xBFname\tqty\nx\t1", {"name", "qty"}, {{"x", "1"}}},  // the byte order mark is dropped
           {"caf\xE9,b\n\xFF,2",
            {"caf\xEF\xBF\xBD", "b"},
            {{"\xEF\xBF\xBD", "2"}}},       // invalid bytes become U+FFFD
           {"a,b\n\n,\n", {"a", "b"}, {}},  // blank CSV lines are not rows
           {"", {}, {}},
       }) {
    const TabularContents contents = readTabularFile("data.csv", test::sharedBytes(std::string(bytes)));
    EXPECT_EQ(contents.headers(), headers) << bytes;
    EXPECT_EQ(recordsOf(contents), rows) << bytes;
  }
}

TEST(ReadTabularFile, KeysRecordsByHeaderSoTheRightmostOfEqualHeadersWins) {
  const TabularContents contents = readTabularFile("dup.csv", test::sharedBytes("x,y,x\n1,2,3\n"));
  EXPECT_EQ(contents.headers(), (std::vector<std::string>{"x", "y", "x"}));
  // The first column held 1, but a lookup goes through the header name x, whose value is that of
  // the third column.
  EXPECT_EQ(contents.cell(0, 0), "3");
  EXPECT_EQ(contents.cell(0, 2), "3");
  EXPECT_EQ(contents.record(0).dump(), R"({"x":"3","y":"2"})");
}

TEST(ReadTabularFile, ReadsCsvTextWhateverItsCaseAndSendsWorkbooksToTheWorkbookReader) {
  EXPECT_EQ(readTabularFile("Sales.CSV", test::sharedBytes("a\n1")).rowCount(), 1u);
  // The bytes are plain CSV text, which the workbook reader cannot open; an error here shows that
  // the name, not the content, chose the reader.
  for (const char* name : {"book.xlsx", "old.XLS"}) {
    try {
      readTabularFile(name, test::sharedBytes("a\n1"));
      ADD_FAILURE() << name << " was read as text";
    } catch (const TabularReadError& error) {
      EXPECT_STREQ(error.what(), "Could not read this file") << name;
    }
  }
}

TEST(ReadTabularFile, ReadsNoBytesAsAnEmptyFile) {
  // A null pointer stands for no bytes: CSV text gives no headers, but a workbook cannot be empty
  // and is an error.
  EXPECT_EQ(readTabularFile("none.csv", nullptr).headers().size(), 0u);
  try {
    readTabularFile("none.xlsx", nullptr);
    ADD_FAILURE() << "a workbook without bytes was read";
  } catch (const TabularReadError& error) {
    EXPECT_STREQ(error.what(), "Could not read this file");
  }
}

TEST(ReadTabularFile, RefusesFilesWiderThanAnySpreadsheet) {
  // n cells need n - 1 commas. The "h" put in front names the first cell and the others are empty,
  // so 16384 headers are the widest file accepted and 16385 are refused.
  const auto row = [](std::size_t cells) { return std::string(cells - 1, ',') + "\n"; };
  EXPECT_EQ(readTabularFile("wide.csv", test::sharedBytes("h" + row(16384) + "1")).headers().size(), 16384u);
  try {
    readTabularFile("wider.csv", test::sharedBytes("h" + row(16385) + "1"));
    ADD_FAILURE() << "a header row of 16385 cells was read";
  } catch (const TabularReadError& error) {
    EXPECT_STREQ(error.what(), "This file has too many columns to read.");
  }
}

// Rows shorter than the header still count under every header: the profile visits them all.
TEST(ReadTabularFile, RefusesFilesOfMoreRowsTimesHeadersThanTheProfileVisits) {
  // The header line has 16383 commas and so 16384 cells.
  const auto bytes = [](std::size_t rows) {
    std::string text = std::string(16383, ',') + "h\n";
    for (std::size_t row = 0; row < rows; ++row) text += "x\n";
    return test::sharedBytes(std::move(text));
  };
  // 16384 headers times 4096 rows is 67,108,864 cells, exactly the limit; one more row goes over
  // it.
  EXPECT_EQ(readTabularFile("tall.csv", bytes(4096)).rowCount(), 4096u);  // 64 Mi cells
  try {
    readTabularFile("tall.csv", bytes(4097));
    ADD_FAILURE() << "16384 headers over 4097 rows were read";
  } catch (const TabularReadError& error) {
    EXPECT_STREQ(error.what(), "This file is too large to read.");
  }
}

TEST(ReadTabularFile, OutlivesTheHolderOfTheBytesItWasReadFrom) {
  TabularContents contents;
  {
    // This pointer dies at the end of the block, so contents must itself keep alive whatever its
    // cells refer to. One cell has doubled quotes and must be rebuilt, the other can be taken
    // straight from the text.
    const std::shared_ptr<const std::string> bytes = test::sharedBytes("h\n\"quoted \"\"cell\"\"\"\nplain");
    contents = readTabularFile("a.csv", bytes);
  }
  const TabularContents copy = contents;
  EXPECT_EQ(copy.cell(0, 0), "quoted \"cell\"");
  EXPECT_EQ(copy.cell(1, 0), "plain");
}

}  // namespace
}  // namespace tavrel::tabular
