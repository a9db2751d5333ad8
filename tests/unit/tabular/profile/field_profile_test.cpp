/*
 * Profiles single columns and whole files from CSV text built in memory. The helpers make lists of
 * values, which go through the real CSV reader before profileField summarises them by header name;
 * the last two tests build a whole FileProfile and check its preview and its JSON. The results
 * look at different stretches of a column: the kind rests on a sample of 500 non-empty values,
 * distinct and top values on 10000, while ranges and the missing count take in every row.
 */
#include "core/tabular/profile/field_profile.hpp"

#include <gtest/gtest.h>

#include "core/tabular/profile/file_profile.hpp"
#include "tests/unit/tabular/profile/shared_bytes.hpp"

namespace tavrel::tabular {
namespace {

// A one-column CSV file with these values under the header "v".
TabularContents column(const std::vector<std::string>& values) {
  // The second column is never blank. Without it a row with an empty value would be a blank CSV
  // line, which the parser drops, and it could not be counted as missing.
  std::string text = "v,other\n";
  // The quotes let a value hold commas, as "(1,000)" does. Quote marks inside a value are not
  // doubled here, so callers must pass values without them.
  for (const auto& value : values) text += "\"" + value + "\",x\n";
  return readTabularFile("c.csv", test::sharedBytes(text));
}

std::vector<std::string> repeated(std::size_t count, const std::string& value) {
  return std::vector<std::string>(count, value);
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ProfileField, InfersTheKindFromTheFirst500NonEmptyValues) {
  struct Case {
    std::string label;
    std::vector<std::string> values;
    FieldKind want;
  };
  // A kind needs 90 percent of the sampled values: 450 of 500 is enough and 449 is not, and 9 of
  // 10 passes in a short column. Where no kind gets that far, as in the mixed case with one
  // number, one date and one boolean among four values, the column is text.
  for (const auto& [label, values, want] : std::vector<Case>{
           {"450 of 500 numbers", joined(repeated(450, "7"), repeated(50, "x")), FieldKind::Number},
           {"449 of 500 numbers", joined(repeated(449, "7"), repeated(51, "x")), FieldKind::Text},
           {"9 of 10 numbers", joined(repeated(9, "1.5"), {"n/a"}), FieldKind::Number},
           {"only the sample counts", joined(repeated(500, "3"), repeated(600, "x")), FieldKind::Number},
           {"blanks are not sampled", joined(repeated(100, " "), repeated(10, "$1")), FieldKind::Number},
           {"dates", joined(repeated(9, "2024-01-02"), {"soon"}), FieldKind::Date},
           {"booleans", {"yes", "No", "TRUE", "false"}, FieldKind::Boolean},
           {"ones and zeros are numbers", {"1", "0", "1"}, FieldKind::Number},
           {"mixed", {"1", "2024-01-01", "yes", "x"}, FieldKind::Text},
           {"all empty", {"", " ", ""}, FieldKind::Text},
       })
    EXPECT_EQ(profileField("v", column(values)).kind, want) << label;
}

TEST(ProfileField, CountsDistinctAndTopValuesOverTheFirst10000NonEmptyValues) {
  std::vector<std::string> values;
  // i runs to 9999 and 9999 % 9999 is 0, so the ids are id0 to id9998, which makes 9999 distinct
  // values in 10000 cells.
  for (int i = 0; i < 10000; ++i) values.push_back("id" + std::to_string(i % 9999));  // id0 twice
  values.push_back("late");  // the 10001st non-empty value is not counted
  values.push_back("");
  const FieldProfile field = profileField("v", column(values));
  EXPECT_EQ(field.distinct, 9999u);
  // The empty value comes after the 10000 counted ones and is still found.
  EXPECT_EQ(field.missing, 1u);
  ASSERT_EQ(field.top.size(), 5u);
  EXPECT_EQ(field.top[0].value, "id0");
  EXPECT_EQ(field.top[0].count, 2u);
  EXPECT_EQ(field.top[1].value, "id1");  // equal counts keep the order of appearance
  EXPECT_EQ(field.top[4].value, "id4");
}

TEST(ProfileField, CutsTopValuesTo60CharactersAndCountsTheFullValue) {
  // The accented letter is character 60 but takes bytes 60 and 61, so a cut by bytes would split
  // it.
  const std::string longValue = std::string(59, 'a') +
                                "\xC3\xA9"
                                "tail";
  const FieldProfile field = profileField("v", column({longValue, " b ", longValue, "b"}));
  ASSERT_EQ(field.top.size(), 2u);
  EXPECT_EQ(field.top[0].value, std::string(59, 'a') + "\xC3\xA9");
  EXPECT_EQ(field.top[0].count, 2u);
  EXPECT_EQ(field.top[1].value, "b");  // values are trimmed before counting
  EXPECT_EQ(field.top[1].count, 2u);
  EXPECT_EQ(field.distinct, 2u);
}

TEST(ProfileField, RangesWalkEveryRow) {
  // The first 500 values settle the kind as number; the four that differ come after the sample and
  // still have to reach the range.
  std::vector<std::string> values = joined(repeated(600, "2"), {"(1,000)", "n/a", "12%", ""});
  const FieldProfile numbers = profileField("v", column(values));
  ASSERT_TRUE(numbers.numbers);
  EXPECT_EQ(numbers.numbers->min, -1000);
  EXPECT_EQ(numbers.numbers->max, 12);
  EXPECT_EQ(numbers.numbers->sum, 1200 - 1000 + 12);
  // The mean divides by the cells that parsed, 600 + 2 = 602, leaving out "n/a" and the empty one.
  EXPECT_DOUBLE_EQ(numbers.numbers->mean, 212.0 / 602);
  EXPECT_FALSE(numbers.dates);
  EXPECT_EQ(numbers.missing, 1u);

  const FieldProfile dates = profileField(
      "v", column({"2024-03-01", " 03/01/2024 ", "2023-12-31", "2024-05-01", "2024-05-01T00:00Z"}));
  ASSERT_TRUE(dates.dates);
  EXPECT_EQ(dates.dates->first, "2023-12-31");
  EXPECT_EQ(dates.dates->last, "2024-05-01");  // an equal later instant does not replace it
  EXPECT_FALSE(dates.numbers);
}

TEST(ProfileField, AnEmptyOrAbsentColumnIsTextWithEverythingMissing) {
  const TabularContents contents = column({"", "  ", ""});
  // A header that is not in the file gives the same profile as a column of blanks: all three rows
  // are missing.
  for (const char* header : {"v", "absent"}) {
    const FieldProfile field = profileField(header, contents);
    EXPECT_EQ(field.kind, FieldKind::Text) << header;
    EXPECT_EQ(field.distinct, 0u) << header;
    EXPECT_EQ(field.missing, 3u) << header;
    EXPECT_TRUE(field.top.empty()) << header;
  }
}

TEST(BuildFileProfile, PreviewsFiveUntrimmedRowsCutAt60Characters) {
  std::string text = "a,b\n";
  // The first cell is exactly 60 characters with its leading space and stays whole; the second has
  // 61 and loses one to an ellipsis.
  text += " " + std::string(59, 'x') + "," + std::string(61, 'y') + "\n";
  for (int i = 0; i < 6; ++i) text += std::to_string(i) + "\n";
  const FileProfile profile = buildFileProfile("src", readTabularFile("f.csv", test::sharedBytes(text)));
  EXPECT_EQ(profile.rowCount, 7u);
  ASSERT_EQ(profile.preview.size(), 5u);
  EXPECT_EQ(profile.preview[0][0], " " + std::string(59, 'x'));
  EXPECT_EQ(profile.preview[0][1], std::string(60, 'y') + "…");
  EXPECT_EQ(profile.preview[1], (std::vector<std::string>{"0", ""}));
  ASSERT_EQ(profile.fields.size(), 2u);
  // The six short rows have no second cell, and each counts as missing under "b".
  EXPECT_EQ(profile.fields[1].missing, 6u);
}

TEST(FileProfileJson, UsesTheFieldNamesOfTheModel) {
  const FileProfile profile = buildFileProfile(
      "s", readTabularFile("s.csv", test::sharedBytes("n,d,t\n5,2024-01-01,x\n7,2024-02-01,x\n")));
  // ordered_json keeps keys in the order they were added, so the exact string also fixes the key
  // order. Number fields add min, max, sum and mean, date fields add first and last, and text
  // fields add nothing.
  const auto json = nlohmann::ordered_json(profile);
  EXPECT_EQ(
      json.dump(),
      R"({"sourceName":"s","rowCount":2,"headers":["n","d","t"],"fields":[)"
      R"({"name":"n","kind":"number","distinct":2,"missing":0,"top":[{"value":"5","count":1},{"value":"7","count":1}],"min":5.0,"max":7.0,"sum":12.0,"mean":6.0},)"
      R"({"name":"d","kind":"date","distinct":2,"missing":0,"top":[{"value":"2024-01-01","count":1},{"value":"2024-02-01","count":1}],"first":"2024-01-01","last":"2024-02-01"},)"
      R"({"name":"t","kind":"text","distinct":1,"missing":0,"top":[{"value":"x","count":2}]}],)"
      R"("preview":[{"n":"5","d":"2024-01-01","t":"x"},{"n":"7","d":"2024-02-01","t":"x"}]})");
}

}  // namespace
}  // namespace tavrel::tabular
