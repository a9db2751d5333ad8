/*
 * Checks how spreadsheet format codes turn numbers, dates and text into the characters a cell
 * shows. Most tests hand a table of value, code and expected text to expectAll, which builds a
 * NumberFormat from each code and formats the value under a chosen date system. General numbers,
 * text values and the built-in format ids have their own loops, since they take other inputs.
 * Spaces in the expected texts matter: they stand for unused digit places and for padding asked
 * for by the code.
 */
#include "core/tabular/workbook/number_format.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>

#include "core/tabular/workbook/builtin_formats.hpp"
#include "core/tabular/workbook/general_format.hpp"

namespace tavrel::tabular {
namespace {

struct Case {
  double value;
  std::string_view format;
  std::string_view want;
};

// The date system matters only to codes that show dates, so it defaults to the 1900 one. A failure
// prints the code and value, because the reported line is the same for every case.
void expectAll(std::initializer_list<Case> cases, DateSystem dates = DateSystem::k1900) {
  for (const Case& c : cases)
    EXPECT_EQ(NumberFormat(c.format).formatNumber(c.value, dates), c.want) << c.format << " with " << c.value;
}

TEST(GeneralFormat, ShowsElevenCharactersThenScientific) {
  struct GeneralCase {
    double value;
    std::string_view want;
  };
  // The limit of eleven characters counts the decimal point but not the minus sign: 0.333333333
  // fills it, and -0.666666667 is one longer. 12345678901 just fits, while 99999999999.6 would
  // round to twelve digits and turns into 1E+11.
  for (auto [value, want] : std::initializer_list<GeneralCase>{
           {0, "0"},
           {1, "1"},
           {-1.5, "-1.5"},
           {0.1 + 0.2, "0.3"},
           {1.0 / 3, "0.333333333"},
           {-2.0 / 3, "-0.666666667"},
           {10.0 / 3, "3.333333333"},
           {100.0 / 3, "33.33333333"},
           {123456.789012, "123456.789"},
           {1234567890.5, "1234567891"},
           {12345678901, "12345678901"},
           {123456789012, "1.23457E+11"},
           {99999999999.6, "1E+11"},
           {1e15, "1E+15"},
           {0.0001, "0.0001"},
           {0.000123456789, "0.000123457"},
           {0.00001, "1E-05"},
           {-1.5e-10, "-1.5E-10"},
           {1e100, "1E+100"},
           {45000, "45000"},
       }) {
    // appendGeneral adds to the end of the string, so each case starts with an empty one.
    std::string out;
    appendGeneral(value, out);
    EXPECT_EQ(out, want) << value;
  }
}

TEST(NumberFormat, Decimals) {
  expectAll({
      {1234.5, "#,##0.00", "1,234.50"},
      {1234567.891, "#,##0", "1,234,568"},
      {-1234.5, "#,##0.00", "-1,234.50"},
      {0.5, "0.00", "0.50"},
      {0.5, "#.00", ".50"},
      {0, "#,##0", "0"},
      {0, "#,###", ""},
      {5, "0,000", "0,005"},
      {1.005, "0.00", "1.01"},  // 15 significant digits first, as the spreadsheet does
      {2.5, "0", "3"},
      {-2.5, "0", "-3"},
      {-0.001, "0.00", "-0.00"},
      {1.5, "0.0#", "1.5"},
      {1.25, "0.0#", "1.25"},
      {1.5, "0.??", "1.5 "},
      {5, "#.##", "5."},
      {12.5, ".00", "12.50"},
      {123456789, "000-00-0000", "123-45-6789"},
      {5551234567, "(###) ###-####", "(555) 123-4567"},
      {12345678901234567890.0, "0", "12345678901234600000"},
      {7, "00", "07"},
      {7, "??", " 7"},
  });
}

TEST(NumberFormat, PercentScalingAndLiterals) {
  // A percent sign multiplies by 100 before rounding, so 0.125 becomes 12.5 and then 13%. Each
  // comma after the last digit place divides by 1000: 1234567 with two commas is 1.234567, shown
  // as 1.2. An underscore leaves a space in place of the next character, and a star with its fill
  // character shows nothing.
  expectAll({
      {0.125, "0%", "13%"},
      {0.07, "0.00%", "7.00%"},
      {-0.5, "0%", "-50%"},
      {1234567, "0.0,,\"M\"", "1.2M"},
      {1234567, "#,##0,", "1,235"},
      {12345, "#,##0.0,\" K\"", "12.3 K"},
      {5, "\"$\"#,##0", "$5"},
      {-5, "\"$\"#,##0", "-$5"},
      {5, "0\\ \\k\\g", "5 kg"},
      {5, "0_)", "5 "},
      {5, "**0", "5"},
      {5, "[$€-407] #,##0.00", "€ 5.00"},
      {5, "[$-409]0.0", "5.0"},
      {3, "0 \"items\"", "3 items"},
      {3, "General\" pcs\"", "3 pcs"},
  });
}

TEST(NumberFormat, SectionsConditionsAndColours) {
  // With plain sections the second one takes negative numbers without their sign, so -5 under
  // "0.00;[Red]0.00" shows 5.00. Under "[>100]0.0;0" the second section takes everything else,
  // positive or negative, and the minus sign must stay. "[<0]0" matches negative numbers only and
  // drops it again. An empty section shows nothing, and colours leave no text.
  expectAll({
      {5, "0;(0)", "5"},
      {-5, "0;(0)", "(5)"},
      {0, "0;(0);\"zero\"", "zero"},
      {-5, "[Red]0;[Blue]-0", "-5"},
      {-5, "0.00;[Red]0.00", "5.00"},
      {0, "0;-0;;@", ""},
      {150, "[>100]\"big\";[<=100]\"small\"", "big"},
      {50, "[>100]\"big\";[<=100]\"small\"", "small"},
      {5, "[>100]0.0;0", "5"},
      {-5, "[>100]0.0;0", "-5"},
      {-500, "[<-100]\"low\";[>100]\"high\";0", "low"},
      {50, "[<-100]\"low\";[>100]\"high\";0", "50"},
      {-50, "[<-100]\"low\";[>100]\"high\";0", "-50"},
      {-5, "[<0]0;0", "5"},
      {1234.5, "[Color10]#,##0.00", "1,234.50"},
  });
}

TEST(NumberFormat, ScientificAndFractions) {
  expectAll({
      {12345, "0.00E+00", "1.23E+04"},
      {0.00012, "0.00E+00", "1.20E-04"},
      {0, "0.00E+00", "0.00E+00"},
      {9.999, "0.00E+00", "1.00E+01"},
      {-12345, "0.0E+0", "-1.2E+4"},
      {12345, "0.0E-0", "1.2E4"},
      {12345, "##0.0E+0", "12.3E+3"},
      {0.00012, "##0.0E+0", "120.0E-6"},
      {0.75, "# ?/?", " 3/4"},
      {1.5, "# ?/?", "1 1/2"},
      {2, "# ?/?", "2    "},
      {0, "# ?/?", "0    "},
      {-1.25, "# ?/?", "-1 1/4"},
      {0.99, "# ?/?", "1    "},
      {3.14159, "# ?\?/?\?", "3 14/99"},
      {0.3, "# ?\?/?\?", "  3/10"},
      {0.5, "# ?/16", " 8/16"},
      {2.5, "?/?", "5/2"},
      {0.333, "# ?\?/100", " 33/100"},
      {1.75, "# ?/4", "1 3/4"},
      {5.5, "#,##0 ?/?", "5 1/2"},
  });
}

TEST(NumberFormat, DatesAndTimes) {
  // m is a month unless it stands next to hours or seconds, where it means minutes. Brackets count
  // elapsed time without wrapping at a day: 1.5 days is 36 hours or 2160 minutes. Serial 60 shows
  // February 29, 1900, a day that never existed, so real dates line up from 61 on. Serials below 0
  // or past 2958465, the last day of 9999, show as plain numbers.
  expectAll({
      {45000, "m/d/yyyy", "3/15/2023"},
      {45000, "mm/dd/yy", "03/15/23"},
      {45000, "dddd, mmmm d, yyyy", "Wednesday, March 15, 2023"},
      {45000, "ddd mmm", "Wed Mar"},
      {45000, "mmmmm", "M"},
      {45000, "d-mmm-yy", "15-Mar-23"},
      {45000, "[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy", "Wednesday, March 15, 2023"},
      {45000, "yyyy-mm-dd", "2023-03-15"},
      {45000.75, "m/d/yyyy h:mm", "3/15/2023 18:00"},
      {45000.75, "h:mm AM/PM", "6:00 PM"},
      {45000.25, "h:mm am/pm", "6:00 am"},
      {0.5, "h:mm A/P", "12:00 P"},
      {0, "h AM/PM", "12 AM"},
      {0.5, "hh:mm:ss", "12:00:00"},
      {1.5, "[h]:mm", "36:00"},
      {1.5, "[mm]:ss", "2160:00"},
      {0.000694444444444444, "[ss]", "60"},
      {0.0000115740740740741 * 3723.456, "h:mm:ss.00", "1:02:03.46"},
      {0.0000115740740740741 * 83.4, "mm:ss.0", "01:23.4"},
      {0.0000115740740740741 * 83.4, "mmss.0", "0123.4"},
      {0.99999999, "h:mm", "0:00"},  // seconds round before the minutes are cut
      {45000.999999999, "m/d/yyyy", "3/16/2023"},
      {1, "m/d/yyyy", "1/1/1900"},
      {59, "m/d/yyyy", "2/28/1900"},
      {60, "m/d/yyyy", "2/29/1900"},
      {61, "m/d/yyyy", "3/1/1900"},
      {0, "m/d/yyyy", "1/0/1900"},
      {1, "dddd", "Sunday"},
      {60, "dddd", "Wednesday"},
      {61, "dddd", "Thursday"},
      {2958465, "m/d/yyyy", "12/31/9999"},
      {2958466, "m/d/yyyy", "2958466"},
      {-1, "m/d/yyyy", "-1"},
      {45000, "[$-409]mmmm yyyy", "March 2023"},
      {45000, "yyyy\"年\"m\"月\"d\"日\"", "2023年3月15日"},
  });
}

TEST(NumberFormat, The1904DateSystem) {
  // Day 0 is January 1, 1904 here, so the same date has a serial 1462 lower than in the 1900
  // system: 45000 - 1462 = 43538.
  expectAll(
      {
          {0, "m/d/yyyy", "1/1/1904"},
          {0, "dddd", "Friday"},
          {43538, "m/d/yyyy", "3/15/2023"},
          {1.25, "m/d/yyyy h:mm", "1/2/1904 6:00"},
      },
      DateSystem::k1904);
}

TEST(NumberFormat, TextValuesUseTheTextSection) {
  struct TextCase {
    std::string_view format, text, want;
  };
  // Text uses the fourth section, or a last section that holds @, and is shown unchanged if the
  // code has neither. A fourth section without @ shows only its own literal text, and an empty one
  // hides the value.
  for (auto [format, text, want] : std::initializer_list<TextCase>{
           {"General", "abc", "abc"},
           {"0.00", "abc", "abc"},
           {"@", "abc", "abc"},
           {"\"Name: \"@", "Ann", "Name: Ann"},
           {"0;-0;0;[Red]\"<\"@\">\"", "x", "<x>"},
           {"0;-0;0;\"text\"", "x", "text"},
           {";;;", "hidden", ""},
           {"0;@\" (days)\"", "ten", "ten (days)"},
           {"_(@_)", "ab", " ab "},
       })
    EXPECT_EQ(NumberFormat(format).formatText(text), want) << format;
  // A number under @ shows as it would under General. In "0.0;@" the second section is for text
  // and not for negative numbers, so -1.5 falls to the first and keeps its sign.
  EXPECT_EQ(NumberFormat("@").formatNumber(1.5), "1.5");
  EXPECT_EQ(NumberFormat("0.0;@").formatNumber(-1.5), "-1.5");
}

TEST(NumberFormat, BuiltinIdsAsEnUs) {
  struct BuiltinCase {
    int id;
    double value;
    std::string_view want;
  };
  // The id is first turned into a format code, which NumberFormat then reads like any other. Id 30
  // shows a date just as 14 does, and 164 shows the plain number.
  for (auto [id, value, want] : std::initializer_list<BuiltinCase>{
           {0, 1234.5, "1234.5"},       {1, 1234.5, "1235"},
           {2, 1234.5, "1234.50"},      {3, 1234.5, "1,235"},
           {4, 1234.5, "1,234.50"},     {5, -1234.5, "($1,235)"},
           {7, 1234.5, "$1,234.50 "},   {8, -1234.5, "($1,234.50)"},
           {9, 0.125, "13%"},           {10, 0.125, "12.50%"},
           {11, 1234.5, "1.23E+03"},    {12, 0.75, " 3/4"},
           {13, 0.3, "  3/10"},         {14, 45000, "3/15/2023"},
           {15, 45000, "15-Mar-23"},    {16, 45000, "15-Mar"},
           {17, 45000, "Mar-23"},       {18, 0.75, "6:00 PM"},
           {19, 0.75, "6:00:00 PM"},    {20, 0.75, "18:00"},
           {21, 0.75, "18:00:00"},      {22, 45000.75, "3/15/2023 18:00"},
           {37, -1234, "(1,234)"},      {40, 1234, "1,234.00 "},
           {41, 1234, " 1,234 "},       {41, 0, " - "},
           {42, -1234, " $(1,234)"},    {43, 0, " -   "},
           {44, 1234.5, " $1,234.50 "}, {45, 0.0000115740740740741 * 83, "01:23"},
           {46, 1.5, "36:00:00"},       {47, 0.0000115740740740741 * 83.4, "0123.4"},
           {48, 12345, "12.3E+3"},      {49, 12345, "12345"},
           {30, 45000, "3/15/2023"},    {164, 5, "5"},
       })
    EXPECT_EQ(NumberFormat(builtinFormatCode(id)).formatNumber(value), want) << id;
}

TEST(NumberFormat, MalformedCodesShowLiterally) {
  // A broken code still gives some text: an unclosed quote runs to the end, an unclosed bracket is
  // shown as typed with the 0 after it still a digit place, and a condition that cannot be read is
  // ignored. An empty code acts like General.
  expectAll({
      {5, "0\"unclosed", "5unclosed"},
      {5, "[Blu0", "[Blu5"},
      {5, "0;0;0;0;0;0", "5"},
      {5, "", "5"},
      {5, "\\", "5"},
      {5, "0[<abc]", "5"},
  });
}

}  // namespace
}  // namespace tavrel::tabular
