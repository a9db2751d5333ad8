/*
 * Tests reading the first worksheet of an XLSX file into rows of text. Workbooks are mostly
 * written as XML fragments, packed in memory by XlsxFixture and passed to readWorkbookFirstSheet;
 * the result is compared as Rows, or the error by its exact message. The tests go from cell types
 * and placement through merged ranges, dates and package relationships to large sheets read in
 * runs, the cell limit, stopping and refused files. Expected rows start at the first used row and
 * column, not at A1.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <stop_token>
#include <string>
#include <vector>

#include "core/base/work_stopped.hpp"
#include "core/tabular/workbook/workbook_reader.hpp"
#include "tests/unit/tabular/workbook/sheet_rows.hpp"
#include "tests/unit/tabular/workbook/xlsx_fixture.hpp"

namespace tavrel::tabular {
namespace {

using test::Rows;
using test::rowsOf;
using test::XlsxFixture;

// Compared with the whole of what(), so a change of wording in the reader must be made here too.
constexpr std::string_view kUnreadable = "Could not read this file";
constexpr std::string_view kTooLarge = "This workbook is too large to read.";
constexpr std::string_view kPassword =
    "This workbook is password-protected. Remove the password and try again.";
constexpr std::string_view kRelationships =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Errors pass through to the caller, so a workbook that is refused fails the calling test.
Rows read(const XlsxFixture& fixture) {
  return rowsOf(readWorkbookFirstSheet(fixture.bytes(), "book.xlsx"));
}

// The text goes in as raw XML: a caller must escape "&" and "<" itself.
std::string inlineCell(std::string_view reference, std::string_view text) {
  return "<c r=\"" + std::string(reference) + "\" t=\"inlineStr\"><is><t>" + std::string(text) +
         "</t></is></c>";
}

TEST(XlsxReader, CellsShowTheTextOfTheirType) {
  XlsxFixture fixture;
  // Index 1 joins its two runs into "Rich text"; index 2 leaves out the phonetic reading in <rPh>.
  // In index 3, _x000D_ stands for a carriage return and _x005F_ for an underscore, so
  // "break_x005F_x" becomes "break_x".
  fixture.sharedStrings =
      "<si><t>Name</t></si>"
      "<si><r><t>Rich </t></r><r><rPr><b/></rPr><t xml:space=\"preserve\">text</t></r></si>"
      "<si><t>漢字</t><rPh sb=\"0\" eb=\"2\"><t>かんじ</t></rPh></si>"
      "<si><t>line_x000D_break_x005F_x</t></si>";
  // A cell's s counts from 0 within cellXfs alone: s="1" gives numFmtId 164, "#,##0.00". The
  // entries in cellStyleXfs and dxfs are there to be ignored. Counting the first would shift the
  // indexes by one, and taking the second's format 164 would show 1234.500 instead of 1,234.50.
  fixture.styles =
      "<numFmts count=\"3\"><numFmt numFmtId=\"164\" formatCode=\"#,##0.00\"/>"
      "<numFmt numFmtId=\"165\" formatCode=\"yyyy-mm-dd\"/><numFmt numFmtId=\"166\" formatCode=\"@&quot; "
      "kg&quot;\"/>"
      "</numFmts>"
      "<cellStyleXfs count=\"1\"><xf numFmtId=\"10\"/></cellStyleXfs>"
      "<cellXfs count=\"7\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"14\"/>"
      "<xf numFmtId=\"9\"/><xf numFmtId=\"165\"/><xf numFmtId=\"49\"/><xf numFmtId=\"166\"/></cellXfs>"
      "<dxfs count=\"1\"><dxf><numFmt numFmtId=\"164\" formatCode=\"0.000\"/></dxf></dxfs>";
  // Formulas show their stored value and are not computed, so C4, which has none, is empty. 0.125
  // as a whole percentage rounds to 13%. Row 5 holds the fallbacks: style 99 does not exist, so 7
  // appears unformatted, and a value that is not a number stays as written. D5 puts shared string
  // 0 through the text format with " kg", giving "Name kg".
  fixture.sheetData =
      R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>)"
      R"(<c r="C1" t="s"><v>2</v></c><c r="D1" t="s"><v>3</v></c></row>)"
      R"(<row r="2"><c r="A2" s="1"><v>1234.5</v></c><c r="B2" s="2"><v>45000</v></c>)"
      R"(<c r="C2" s="3"><v>0.125</v></c><c r="D2" s="4"><v>45000</v></c></row>)"
      R"(<row r="3"><c r="A3" t="b"><v>1</v></c><c r="B3" t="b"><v>0</v></c>)"
      R"(<c r="C3" t="e"><f>1/0</f><v>#DIV/0!</v></c><c r="D3" t="inlineStr"><is><t>in</t><r><t>line</t></r></is></c></row>)"
      R"(<row r="4"><c r="A4" s="1"><f>A2*2</f><v>2469</v></c><c r="B4" t="str"><f>A1&amp;"!"</f><v>Name!</v></c>)"
      R"(<c r="C4"><f>NOW()</f></c><c r="D4"><v>0.30000000000000004</v></c></row>)"
      R"(<row r="5"><c r="A5" s="99"><v>7</v></c><c r="B5"><v>not a number</v></c><c r="C5" s="5" t="s"><v>0</v></c>)"
      R"(<c r="D5" s="6" t="s"><v>0</v></c></row>)";
  EXPECT_EQ(read(fixture), (Rows{
                               {"Name", "Rich text", "漢字", "line\rbreak_x"},
                               {"1,234.50", "3/15/2023", "13%", "2023-03-15"},
                               {"TRUE", "FALSE", "#DIV/0!", "inline"},
                               {"2,469.00", "Name!", "", "0.3"},
                               {"7", "not a number", "Name", "Name kg"},
                           }));
}

// A cell or row without a reference follows the one before it, and the result covers only the
// range from the first to the last used row and column.
TEST(XlsxReader, PlacesCellsByReferenceOverTheUsedRange) {
  struct Case {
    std::string_view name;
    std::string sheetData;
    Rows want;
  };
  // In the first case the used range starts at row 2. Row 3's cells fall in A and B, row 4 is
  // missing and stays as an empty row, and 7 follows B5 into C5. The unnumbered row becomes row 6,
  // and row 7 is dropped because its cells have no value. In the stray text case A1 ends up empty,
  // so the range starts at B1 and "ok" comes first.
  for (const auto& [name, sheetData, want] : std::initializer_list<Case>{
           {"gaps, cells and rows without references, blank rows kept",
            R"(<row r="2"><c r="A2"><v>1</v></c><c r="C2"><v>3</v></c></row>)"
            R"(<row r="3"><c><v>4</v></c><c><v>5</v></c></row>)"
            R"(<row r="5"><c r="B5"><v>6</v></c><c><v>7</v></c></row>)"
            R"(<row><c><v>8</v></c></row>)"
            R"(<row r="7"><c r="A7" s="0"/><c r="B7" t="s"/></row>)",
            {{"1", "", "3"}, {"4", "5"}, {}, {"", "6", "7"}, {"8"}}},
           {"empty columns before the used range left out",
            R"(<row r="1"><c r="C1"><v>1</v></c></row><row r="2"><c r="B2"><v>2</v></c></row>)",
            {{"", "1"}, {"2"}}},
           {"rows out of order and repeated",
            R"(<row r="2"><c r="A2"><v>2</v></c></row>)"
            R"(<row r="1"><c r="A1"><v>1</v></c></row>)"
            R"(<row r="2"><c r="B2"><v>3</v></c></row>)",
            {{"1"}, {"2", "3"}}},
           {"inline text of an untyped cell is not carried over",
            R"(<row><c><is><t>stray</t></is></c><c t="inlineStr"><is><t>ok</t></is></c></row>)",
            {{"ok"}}},
           {"an empty sheet", "", {}},
       }) {
    XlsxFixture fixture;
    fixture.sheetData = sheetData;
    EXPECT_EQ(read(fixture), want) << name;
  }
}

TEST(XlsxReader, MergedRangesKeepTheirFirstCellOnly) {
  XlsxFixture fixture;
  fixture.sheetData = inlineCell("A1", "a") + inlineCell("B1", "copy") + inlineCell("C1", "c");
  fixture.sheetData = "<row r=\"1\">" + fixture.sheetData + "</row><row r=\"2\">" + inlineCell("A2", "copy") +
                      inlineCell("B2", "copy") + "</row><row r=\"3\">" + inlineCell("A3", "z") + "</row>";
  // A1:B2 blanks B1, A2 and B2 but keeps row 2 as an empty row, so "z" stays third. C3:D9 reaches
  // past the last used cell and must not add rows or columns.
  fixture.afterSheetData =
      R"(<mergeCells count="2"><mergeCell ref="A1:B2"/><mergeCell ref="C3:D9"/></mergeCells>)";
  EXPECT_EQ(read(fixture), (Rows{{"a", "", "c"}, {}, {"z"}}));
}

// A serial number depends on the workbook's date system, while a t="d" cell holds an ISO date that
// does not.
TEST(XlsxReader, DatesFollowTheWorkbookDateSystem) {
  XlsxFixture fixture;
  fixture.styles = R"(<cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="14"/></cellXfs>)";
  // 43538 in the 1904 system is the day that is 45000 in the 1900 system, 1462 days apart:
  // 3/15/2023. Without a style an ISO date shows its time unless that is midnight; with date
  // format 14 the time is left out.
  fixture.sheetData =
      R"(<row r="1"><c r="A1" s="1"><v>0</v></c><c r="B1" s="1"><v>43538</v></c>)"
      R"(<c r="C1" t="d"><v>2023-03-15T00:00:00Z</v></c><c r="D1" t="d"><v>2023-03-15T18:30:00</v></c>)"
      R"(<c r="E1" t="d" s="1"><v>2023-03-15T18:30:00</v></c></row>)";
  fixture.workbookPr = R"(<workbookPr date1904="1"/>)";
  EXPECT_EQ(read(fixture), (Rows{{"1/1/1904", "3/15/2023", "3/15/2023", "3/15/2023 18:30", "3/15/2023"}}));
  // The attribute being present is not enough: "false" must select the 1900 system, where serial 0
  // shows as 1/0/1900.
  fixture.workbookPr = R"(<workbookPr date1904="false"/>)";
  EXPECT_EQ(read(fixture)[0][0], "1/0/1900");
}

// The first sheet is the first worksheet in the workbook's own order, wherever its part lies.
TEST(XlsxReader, ReadsTheFirstWorksheetInWorkbookOrder) {
  // Four spellings of one part: relative to xl/, absolute from the package root, with dot
  // segments, and percent-encoded, where %32 is the digit 2.
  for (std::string_view target : {"worksheets/sheet2.xml", "/xl/worksheets/sheet2.xml",
                                  "../xl/worksheets/./sheet2.xml", "worksheets/sheet%32.xml"}) {
    XlsxFixture fixture;
    // This text lands in sheet1.xml, so it appears if the reader picks by part name, by lowest
    // sheetId or by rId1.
    fixture.sheetData = "<row>" + inlineCell("A1", "file order") + "</row>";
    const std::string rel(kRelationships);
    // The chart sheet is listed first but its relationship type is not a worksheet, so it is
    // passed over and "Summary", rId7, is the one to read.
    fixture.extraParts["xl/workbook.xml"] = "<workbook xmlns:r=\"" + rel +
                                            "\"><sheets><sheet name=\"Chart\" sheetId=\"3\" r:id=\"rId9\"/>" +
                                            "<sheet name=\"Summary\" sheetId=\"2\" r:id=\"rId7\"/><sheet "
                                            "name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/>" +
                                            "</sheets></workbook>";
    fixture.extraParts["xl/_rels/workbook.xml.rels"] =
        "<Relationships><Relationship Id=\"rId1\" Type=\"" + rel +
        "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId7\" Type=\"" + rel +
        "/worksheet\" Target=\"" + std::string(target) + "\"/><Relationship Id=\"rId9\" Type=\"" + rel +
        "/chartsheet\" Target=\"chartsheets/sheet1.xml\"/></Relationships>";
    fixture.extraParts["xl/chartsheets/sheet1.xml"] = "<chartsheet/>";
    fixture.extraParts["xl/worksheets/sheet2.xml"] =
        "<worksheet><sheetData><row>" + inlineCell("A1", "workbook order") + "</row></sheetData></worksheet>";
    EXPECT_EQ(rowsOf(readWorkbookFirstSheet(fixture.bytes(), "book.xlsx")), (Rows{{"workbook order"}}))
        << target;
  }
}

// Strict packages, prefixed elements and a workbook part outside xl/ (the package's own
// relationships point at it).
TEST(XlsxReader, FollowsThePackageRelationshipsAndPrefixes) {
  const std::string strict = "http://purl.oclc.org/ooxml/officeDocument/relationships";
  XlsxFixture fixture;
  // The fixture's usual parts under xl/ remain in the archive. Its shared strings there are empty,
  // so a reader that kept to fixed paths could not find "shared".
  fixture.extraParts["_rels/.rels"] = "<Relationships><Relationship Id=\"r1\" Type=\"" + strict +
                                      "/officeDocument\" Target=\"book/main.xml\"/></Relationships>";
  // The prefixes are bound to the made-up namespaces "s" and "r", so names have to match without
  // the standard namespace URIs.
  fixture.extraParts["book/main.xml"] =
      "<x:workbook xmlns:x=\"s\" xmlns:r=\"r\"><x:sheets><x:sheet name=\"S\" sheetId=\"1\" "
      "r:id=\"a\"/></x:sheets></x:workbook>";
  fixture.extraParts["book/_rels/main.xml.rels"] =
      "<Relationships><Relationship Id=\"a\" Type=\"" + strict +
      "/worksheet\" Target=\"s.xml\"/><Relationship Id=\"b\" Type=\"" + strict +
      "/sharedStrings\" Target=\"strings.xml\"/></Relationships>";
  fixture.extraParts["book/strings.xml"] = "<x:sst xmlns:x=\"s\"><x:si><x:t>shared</x:t></x:si></x:sst>";
  fixture.extraParts["book/s.xml"] =
      "<x:worksheet xmlns:x=\"s\"><x:sheetData><x:row r=\"1\"><x:c r=\"A1\" t=\"s\"><x:v>0</x:v></x:c>"
      "<x:c r=\"B1\" "
      "t=\"inlineStr\"><x:is><x:t>inline</x:t></x:is></x:c></x:row></x:sheetData></x:worksheet>";
  EXPECT_EQ(read(fixture), (Rows{{"shared", "inline"}}));
}

// The sheet's central directory record claims `size` uncompressed bytes.
// Sheets of several MiB are read in runs of rows on worker threads: rows without numbers,
// prefixed names, shared strings, merged cells after the rows and a "</row>" inside CDATA where
// a run would be cut (which makes the sheet be read again in one pass) must all come out as in
// one pass.
TEST(XlsxReader, LargeSheetsReadAlikeInRuns) {
  constexpr int kRows = 40000;
  const std::string longText = "a</row>" + std::string(2 * 1024 * 1024, 'b');  // longer than a run
  // Cells of 64 KiB and more keep their lengths beside their spans: some in every run, among
  // them one shared string shown again and again.
  const std::string longShared = "shared 3" + std::string(70000, 's');
  // Rows 1, 1001, 2001 and so on show the long shared string, index 3; the others cycle through 0
  // to 2.
  const auto sharedOf = [](int r) { return r % 1000 == 1 ? 3 : r % 3; };
  // Multiples of 997 get 66000 + r letters, all past 65536 and each of a different length, so a
  // length taken from another row would show in the comparison.
  const auto longEvery = [](int r) { return r % 997 == 0 ? std::string(66000 + r, 'w') : std::string(); };
  struct Case {
    std::string_view name, prefix;
    bool cdata;
  };
  for (const auto& [name, prefix, cdata] : std::initializer_list<Case>{
           {"plain", "", false},
           {"prefixed", "x:", false},
           {"end tag inside CDATA", "", true},
       }) {
    const std::string p(prefix);
    std::string rows;
    Rows want;
    for (int r = 1; r <= kRows; ++r) {
      // Row 7 carries no number and must follow row 6. A run starting at such a row cannot tell
      // its number from its own XML.
      const bool numbered = r % 7 != 0;  // every seventh row follows the previous one
      // Row 20000 holds the CDATA text. Its "</row>" is plain text, so the expected cell is
      // longText without the CDATA markers.
      const bool special = cdata && r == kRows / 2;
      const std::string text =
          special ? "<![CDATA[" + longText + "]]>" : "text " + std::to_string(r) + longEvery(r);
      rows += "<" + p + "row" + (numbered ? " r=\"" + std::to_string(r) + "\"" : "") + "><" + p + "c><" + p +
              "v>" + std::to_string(r) + "</" + p + "v></" + p + "c><" + p + "c t=\"inlineStr\"><" + p +
              "is><" + p + "t>" + text + "</" + p + "t></" + p + "is></" + p + "c><" + p + "c t=\"s\"><" + p +
              "v>" + std::to_string(sharedOf(r)) + "</" + p + "v></" + p + "c></" + p + "row>";
      want.push_back({std::to_string(r), special ? longText : text,
                      sharedOf(r) == 3 ? longShared : "shared " + std::to_string(sharedOf(r))});
    }
    want[0][1] = "";  // B1 is merged into A1
    XlsxFixture fixture;
    fixture.sharedStrings =
        "<si><t>shared 0</t></si><si><t>shared 1</t></si><si><t>shared 2</t></si><si><t>" + longShared +
        "</t></si>";
    // The whole part is replaced because the fixture's own wrapper writes unprefixed names. The
    // namespace is declared as xmlns="w" or xmlns:x="w" to suit the prefix; the shared strings
    // part stays unprefixed in every case.
    fixture.extraParts["xl/worksheets/sheet1.xml"] =
        "<" + p + "worksheet xmlns" + (p.empty() ? "" : ":x") + "=\"w\"><" + p + "sheetData>" + rows + "</" +
        p + "sheetData><" + p + "mergeCells><" + p + "mergeCell ref=\"A1:B1\"/></" + p + "mergeCells></" + p +
        "worksheet>";
    EXPECT_EQ(read(fixture), want) << name;
  }
}

// Overwrites the uncompressed size in the directory at the end of the archive and leaves the data
// as it is, so the record and the part disagree.
std::string withSheetSizeOf(std::string bytes, std::uint32_t size) {
  constexpr std::string_view kName = "xl/worksheets/sheet1.xml";
  // A central directory record has 46 fixed bytes before the name, with the four-byte uncompressed
  // size at offset 24.
  constexpr std::size_t kNameOffset = 46, kSizeOffset = 24;
  for (auto at = bytes.find(kName); at != std::string::npos; at = bytes.find(kName, at + 1)) {
    // The name also stands in the part's local header, so the record's signature has to be found
    // 46 bytes earlier. The first test keeps the subtraction from wrapping below zero.
    if (at < kNameOffset || bytes.compare(at - kNameOffset, 4, "PK\x01\x02") != 0) continue;
    // ZIP numbers are little-endian: size 10 is written as 0A 00 00 00.
    for (std::size_t k = 0; k < 4; ++k)
      bytes[at - kNameOffset + kSizeOffset + k] = static_cast<char>((size >> (8 * k)) & 0xFF);
  }
  return bytes;
}

// Cells at A1 and {last column}1, and at A1048576: a 2 KB file whose used range is the grid's
// height times that width.
std::string cornerCells(std::string_view lastColumn) {
  return "<row r=\"1\">" + inlineCell("A1", "a") + inlineCell(std::string(lastColumn) + "1", "b") +
         "</row><row r=\"1048576\">" + inlineCell("A1048576", "c") + "</row>";
}

// The cell limit holds for the used range, the cells it spans without spelling them out included.
TEST(XlsxReader, TheCellLimitCoversTheUsedRange) {
  XlsxFixture fixture;
  // That is 16777216 cells, of which only three are written in the file.
  fixture.sheetData = cornerCells("P");  // 16 columns × 1048576 rows: just the limit
  const WorkbookSheet sheet = readWorkbookFirstSheet(fixture.bytes(), "book.xlsx");
  // Fatal on failure, because the checks below index into these rows.
  ASSERT_EQ(sheet.cells.rowCount(), 1048576u);
  EXPECT_EQ(sheet.cells.fieldCount(0), 16u);
  EXPECT_EQ(sheet.cells.field(1048575, 0), "c");
  // One column more makes 17 × 1048576 = 17825792 cells, which must be refused.
  fixture.sheetData = cornerCells("Q");
  EXPECT_THROW(readWorkbookFirstSheet(fixture.bytes(), "book.xlsx"), WorkbookError);
}

// A stop asked for before or while a workbook is read ends the reading.
TEST(XlsxReader, StopsWhenAsked) {
  XlsxFixture fixture;
  fixture.sheetData = "<row>" + inlineCell("A1", "x") + "</row>";
  std::stop_source stop;
  // Requested before the call, so even a valid one-cell workbook has to end in WorkStopped rather
  // than in rows.
  stop.request_stop();
  EXPECT_THROW(readWorkbookFirstSheet(fixture.bytes(), "book.xlsx", stop.get_token()), WorkStopped);
}

// Each case must end in a WorkbookError with the given message; the bytes are prepared first and
// then run through one loop.
TEST(XlsxReader, RefusesBrokenAndHostileFiles) {
  const auto sheet = [](std::string sheetData) {
    XlsxFixture fixture;
    fixture.sheetData = std::move(sheetData);
    return fixture;
  };
  // Replaces the whole worksheet part, for XML that would not fit inside the fixture's
  // <sheetData>.
  const auto sheetPart = [](std::string xml) {
    XlsxFixture fixture;
    fixture.extraParts["xl/worksheets/sheet1.xml"] = std::move(xml);
    return fixture.bytes();
  };
  const std::string valid = sheet("<row>" + inlineCell("A1", "x") + "</row>").bytes();
  std::map<std::string, std::string> manyParts;
  // The bound is inclusive, which makes 10001 empty parts.
  for (int i = 0; i <= 10000; ++i) manyParts["p" + std::to_string(i)] = "";
  std::string nested;
  for (int i = 0; i < 200; ++i) nested = "<x>" + nested + "</x>";
  // Each row has a single cell in the last column, XFD, number 16384. Padded from column A, 1100
  // such rows come to 18022400 cells, above the 16777216 that the cell limit test accepts.
  std::string paddedRows;
  for (int r = 1; r <= 1100; ++r)
    paddedRows += "<row><c r=\"XFD" + std::to_string(r) + "\"><v>1</v></c></row>";
  std::string badDeepInside;  // read by a worker thread
  // Row 50000 points at shared string 7 although the fixture has none, so the error arises far
  // from the start and still has to reach the caller. The product r * 7919 is at most 475140000,
  // which fits a 32-bit int.
  for (int r = 1; r <= 60000; ++r)
    badDeepInside += r == 50000 ? R"(<row><c t="s"><v>7</v></c></row>)"
                                : "<row>" + inlineCell("A1", std::to_string(r * 7919)) + "</row>";
  // The header is filled up to 512 bytes, and the name after it is written in UTF-16LE, each
  // letter followed by a zero byte. The data is no ZIP archive, yet it must give the password
  // message rather than the general one.
  std::string encrypted = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + std::string(504, '\0');
  for (char c : std::string_view("EncryptedPackage")) encrypted += std::string{c, '\0'};

  struct Case {
    std::string_view name;
    std::string bytes;
    std::string_view message;
  };
  // The truncated file loses the directory at its end. XFE is column 16385, one past the grid, and
  // the row after 1048576 would be 1048577. Eight MiB of spaces hold no cells but shrink to a tiny
  // part, and are refused for size. The corner cells at XFD span 16384 × 1048576 cells, about 17
  // billion.
  for (const auto& [name, bytes, message] : std::initializer_list<Case>{
           {"not a workbook", "hello", kUnreadable},
           {"empty", "", kUnreadable},
           {"truncated zip", valid.substr(0, valid.size() / 2), kUnreadable},
           {"a part larger than its directory says", withSheetSizeOf(valid, 10), kUnreadable},
           {"broken XML", sheetPart("<worksheet><sheetData><row>"), kUnreadable},
           {"document type declaration",
            sheetPart("<!DOCTYPE w [<!ENTITY a \"aaaaaaaa\">]><worksheet><sheetData/></worksheet>"),
            kUnreadable},
           {"deep nesting", sheetPart("<worksheet>" + nested + "</worksheet>"), kUnreadable},
           {"no worksheet",
            XlsxFixture{.extraParts = {{"xl/workbook.xml", "<workbook><sheets/></workbook>"}}}.bytes(),
            kUnreadable},
           {"shared string out of range", sheet(R"(<row><c t="s"><v>5</v></c></row>)").bytes(), kUnreadable},
           {"a bad cell deep inside a large sheet", sheet(badDeepInside).bytes(), kUnreadable},
           {"column beyond XFD", sheet(R"(<row><c r="XFE1"><v>1</v></c></row>)").bytes(), kUnreadable},
           {"row beyond the grid", sheet(R"(<row r="1048577"><c><v>1</v></c></row>)").bytes(), kUnreadable},
           {"unnumbered row beyond the grid",
            sheet(R"(<row r="1048576"><c><v>1</v></c></row><row><c><v>2</v></c></row>)").bytes(),
            kUnreadable},
           {"zip bomb", sheet(std::string(8 * 1024 * 1024, ' ')).bytes(), kTooLarge},
           {"too many parts", test::zipOf(manyParts, true), kTooLarge},
           {"cells padded beyond the limit", sheet(paddedRows).bytes(), kTooLarge},
           {"three cells spanning the grid (A1, XFD1, A1048576)", sheet(cornerCells("XFD")).bytes(),
            kTooLarge},
           {"encrypted package", encrypted, kPassword},
       }) {
    try {
      readWorkbookFirstSheet(bytes, "book.xlsx");
      // Reached only when nothing was thrown. It records a failure without leaving the loop, so
      // the remaining cases still run; an exception of another type would end the test.
      ADD_FAILURE() << name << ": no error";
    } catch (const WorkbookError& e) {
      EXPECT_EQ(std::string_view(e.what()), message) << name;
    }
  }
}

}  // namespace
}  // namespace tavrel::tabular
