/*
 * Pins down how cell text is read as a number, as a date in milliseconds since 1970 UTC, or as a
 * yes/no word. Each test loops over a table of texts with their expected results and prints the
 * text on a mismatch, so a new rule can be covered by one more row. Text that is not accepted
 * gives an empty optional, or false for booleans, and white space around the text is ignored. The
 * tests share no state and can run in any order.
 */
#include "core/tabular/profile/cell_values.hpp"

#include <gtest/gtest.h>

namespace tavrel::tabular {
namespace {

TEST(ParseNumericValue, IgnoresDecorationsAndRejectsOtherForms) {
  // A 1 followed by 400 zeros is about 1e400, past the largest double of about 1.8e308. The string
  // must outlive the loop, because the table holds only a view of it.
  const std::string tooLarge = "1" + std::string(400, '0');
  struct Case {
    std::string_view text;
    std::optional<double> want;
  };
  // Parentheses make a number negative, yet (-5) stays -5 rather than turning positive. Literals
  // such as the pound sign and 7 are split because the hex escape would otherwise take in the
  // digit after it. The explicit length 2 keeps the NUL byte in the text.
  for (auto [text, want] : std::initializer_list<Case>{
           {"1,234.50", 1234.5},
           {"(1,200)", -1200},
           {"(-5)", -5},
           {"12%", 12},
           {"$ 5", 5},
           {"\xE2\x82\xAC 3.50", 3.5},  // €
           {"\xC2\xA3"
            "7",
            7},  // £
           {"\xC2\xA5"
            "1\xC2\xA0"
            "000",
            1000},                                                // ¥ and a no-break space
           {"1,5", 15},                                           // no decimal comma
           {"1,234,567,890,123,456,789", 1234567890123456789.0},  // more digits than a double holds
           {"\xE2\x82\xAC"
            "12345678901234567.5",
            12345678901234567.5},
           {"  -42  ", -42},
           {"0.25", 0.25},
           {"-0", -0.0},
           {"1e3", std::nullopt},
           {"+5", std::nullopt},
           {".5", std::nullopt},
           {"5.", std::nullopt},
           {"1.2.3", std::nullopt},
           {"--1", std::nullopt},
           {"12abc", std::nullopt},
           {"()", std::nullopt},
           {"", std::nullopt},
           {"   ", std::nullopt},
           {"-", std::nullopt},
           {std::string_view("1\0", 2), std::nullopt},
           {tooLarge, std::nullopt},  // not a finite double
       })
    EXPECT_EQ(parseNumericValue(text), want) << text;
}

TEST(ParseDateValue, HandsOnlyDateLikeTextsToTheDateParser) {
  struct Case {
    std::string_view text;
    std::optional<std::int64_t> want;
  };
  // 1709251200000 is midnight UTC on 2024-03-01. A time of 10:30 adds 37,800,000 ms; an offset of
  // +05:30 then takes away 19,800,000, and -02 adds 7,200,000. The two-digit year 49 means 2049
  // and 50 means 1950. Fractions are cut to whole milliseconds, so .2509 gives 250, not 251.
  for (auto [text, want] : std::initializer_list<Case>{
           {"2024-03-01", 1709251200000},
           {" 2024-03-01 ", 1709251200000},
           {"2024-03", 1709251200000},
           {"2024-3-1", 1709251200000},
           {"2024/03/01", 1709251200000},
           {"03/01/2024", 1709251200000},
           {"3/1/24", 1709251200000},
           {"1/5/49", 2493417600000},
           {"1/5/50", -630806400000},
           {"01-Mar-2024", 1709251200000},
           {"1-march-24", 1709251200000},
           {"2024-03-01T10:30", 1709289000000},
           {"2024-03-01 10:30", 1709289000000},
           {"2024-03-01T10:30:15.25Z", 1709289015250},
           {"2024-03-01T10:30:15.2509", 1709289015250},
           {"2024-03-01T10:30+05:30", 1709269200000},
           {"2024-03-01T10:30+0530", 1709269200000},
           {"2024-03-01T10:30-02", 1709296200000},
           {"3/1/2024 12:05 PM", 1709294700000},
           {"3/1/2024 12:00am", 1709251200000},
           {"3/1/2024 1:00 pm", 1709298000000},
           {"2024-02-29", 1709164800000},
           {"1999-12-31T23:59:59Z", 946684799000},
           {"1969-12-31", -86400000},
           {"2023-02-29", std::nullopt},  // not a leap year
           {"2024-04-31", std::nullopt},
           {"2024-13-01", std::nullopt},
           {"2024-00-10", std::nullopt},
           {"2024-03-01T24:00", std::nullopt},
           {"2024-03-01T10:60", std::nullopt},
           {"2024-03-01T10:30+24:00", std::nullopt},
           {"3/1/2024 13:00 PM", std::nullopt},
           {"2024-03-01T", std::nullopt},
           {"2024-03-01 ", 1709251200000},  // trimmed first
           {"2024-03-01x", std::nullopt},
           {"2024-03/01", std::nullopt},
           {"2024-3", std::nullopt},
           {"31/12/2024", std::nullopt},  // month first
           {"1/5/202", std::nullopt},
           {"Jan 5 2024", std::nullopt},  // no "-" or "/"
           {"20240301", std::nullopt},
           {"-7", std::nullopt},  // a plain number
           {"-7.5", std::nullopt},
           {"1-2", std::nullopt},
           {"n/a", std::nullopt},
           {"", std::nullopt},
       })
    EXPECT_EQ(parseDateValue(text), want) << text;
}

TEST(IsBooleanText, AcceptsTheFourWordsInAnyCase) {
  struct Case {
    std::string_view text;
    bool want;
  };
  // The digits 1 and 0 are refused, which leaves a column of them to be read as numbers. The whole
  // word must match: neither y nor nope will do.
  for (auto [text, want] : std::initializer_list<Case>{
           {"true", true},
           {"FALSE", true},
           {" Yes ", true},
           {"no", true},
           {"1", false},
           {"0", false},
           {"y", false},
           {"nope", false},
           {"", false},
       })
    EXPECT_EQ(isBooleanText(text), want) << text;
}

}  // namespace
}  // namespace tavrel::tabular
