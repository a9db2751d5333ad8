#include "core/tabular/csv/delimited_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrel::tabular {
namespace {

using Rows = std::vector<std::vector<std::string>>;

Rows rowsOf(const CellTable& table) {
  Rows rows(table.rowCount());
  for (std::size_t row = 0; row < table.rowCount(); ++row)
    for (std::size_t index = 0; index < table.fieldCount(row); ++index)
      rows[row].emplace_back(table.field(row, index));
  return rows;
}

TEST(DetectDelimiter, TakesTheMostFrequentCandidateOfTheFirstNonBlankLine) {
  struct Case {
    std::string_view text;
    char want;
  };
  for (auto [text, want] : std::initializer_list<Case>{
           {"a;b;c,d\n1;2;3,4", ';'},
           {"a,b;c", ','},       // a tie goes to the earlier candidate
           {"abc\nx;y;z", ','},  // no candidate on the first line
           {"", ','},
           {"\n  \r\n\ta|b|c\n", '|'},  // blank lines are skipped; a lone tab is white space
           {"a\tb\tc;d", '\t'},
           {"\"a;b;c\",d", ';'},  // quotes and all
           {"a,b\rc;d;e", ';'},   // a carriage return alone is no line break
           {"x;y\r\na,b,c", ';'},
       })
    EXPECT_EQ(detectDelimiter(text), want) << text;
}

TEST(ParseDelimitedText, FollowsTheQuoteCarriageReturnAndBlankRowRules) {
  struct Case {
    std::string_view text;
    char delimiter;
    Rows want;
  };
  for (const auto& [text, delimiter, want] : std::initializer_list<Case>{
           {"a,b\n1,2\n", ',', {{"a", "b"}, {"1", "2"}}},  // a final line feed adds no row
           {"a,b\n1,2", ',', {{"a", "b"}, {"1", "2"}}},
           {"a;b\n1;2,5", ';', {{"a", "b"}, {"1", "2,5"}}},
           {"\"a,b\",c", ',', {{"a,b", "c"}}},
           {"\"say \"\"hi\"\"\",x", ',', {{"say \"hi\"", "x"}}},
           {"\"line\nbreak\",x\n", ',', {{"line\nbreak", "x"}}},
           {"ab\"c,d\"ef,g", ',', {{"abc,def", "g"}}},  // a quote mid-field opens a stretch
           {"\"\"", ',', {}},                           // one empty field: a blank row
           {"a,\"\"\n", ',', {{"a", ""}}},
           {"a,\"unclosed\n1,2", ',', {{"a", "unclosed\n1,2"}}},
           {"a,b\r\n1,2\r\n", ',', {{"a", "b"}, {"1", "2"}}},
           {"a,b\r1,2\r", ',', {{"a", "b1", "2"}}},  // lines ended by CR alone are one row
           {"x\r,y", ',', {{"x", "y"}}},
           {"\"in\rquotes\",z", ',', {{"in\rquotes", "z"}}},
           {"a,b\n\n , \n,,\n1,2\n  \n", ',', {{"a", "b"}, {"1", "2"}}},  // blank rows are removed
           {" a , b ", ',', {{" a ", " b "}}},                            // fields are not trimmed
           {"a\n1,2,3\n", ',', {{"a"}, {"1", "2", "3"}}},                 // no length check
           {"a,", ',', {{"a", ""}}},
           {",a", ',', {{"", "a"}}},
           {"a\"\"b", ',', {{"ab"}}},  // an empty quoted stretch mid-field
           {"\"a\"\"\"", ',', {{"a\""}}},
           {"\"a\"b\"c\"", ',', {{"abc"}}},
           {"\xC2\xA0,\xE3\x80\x80\nv", ',', {{"v"}}},  // Unicode spaces are blank too
       }) {
    const std::string copy(text);  // the table refers to the text
    EXPECT_EQ(rowsOf(parseDelimitedText(copy, delimiter)), want) << text;
  }
}

TEST(ParseDelimitedText, KeepsQuotedCellsWhenBlankRowsAroundThemAreDropped) {
  // A rebuilt cell followed by a dropped blank row must keep its text.
  const std::string text = "\"a\"\"1\",b\n\"\",\" \"\n\"c\"\"2\",d";
  EXPECT_EQ(rowsOf(parseDelimitedText(text)), (Rows{{"a\"1", "b"}, {"c\"2", "d"}}));
}

TEST(ParseDelimitedText, ReadsFieldsWhereverTheyCrossA64ByteBlock) {
  // The text is scanned in blocks of 64 bytes; moving the same rows along by one byte at a time
  // puts every quote, carriage return and line feed on each side of a block boundary.
  for (std::size_t shift = 0; shift < 140; ++shift) {
    const std::string lead(shift, 'a');
    const std::string longQuoted = "\"" + std::string(70, 'q') + ",\n\"\"" + std::string(70, 'r') + "\"";
    const std::string text = lead + ",\"x\r\n,y\"\"z\"\r\n\"b\",c\r\n\r\n" + longQuoted + ",d" +
                             std::string(80, 'e') + "\"\"f\r\n\"open";
    const Rows want = {
        {lead, "x\r\n,y\"z"},
        {"b", "c"},
        {std::string(70, 'q') + ",\n\"" + std::string(70, 'r'), "d" + std::string(80, 'e') + "f"},
        {"open"}};
    EXPECT_EQ(rowsOf(parseDelimitedText(text)), want) << shift;
  }
}

TEST(ParseDelimitedText, KeepsTheLengthsOfCellsOf64KiBAndMore) {
  // Such cells' lengths are kept beside their spans, by offset; a dropped blank row gives its
  // room in the table's buffer to the next rebuilt cell, which must not inherit its length.
  const std::string big(70000, 'x'), bigger(140000, 'y'), blank(40000, ' '), exact(65535, 'z');
  const std::string text = big + "," + exact + "\n\"" + bigger + "\"\"\"\n" + blank + "\r" + blank + "\n\"" +
                           big + "\"\"end\",short\n";
  EXPECT_EQ(rowsOf(parseDelimitedText(text)),
            (Rows{{big, exact}, {bigger + "\""}, {big + "\"end", "short"}}));
}

}  // namespace
}  // namespace tavrel::tabular
