/*
 * Pins the exact text the chat builds from a file profile: summaries in temporary and imported
 * wording, the length cap, number formatting, the block for several imports, the JSON form and the
 * per-field question. A fixture CSV goes through the real profiler before its profile reaches the
 * builders, so a change in profiling can fail these tests as well as a change in wording. Profiles
 * written by hand cover what the fixture lacks, such as absent statistics.
 */
#include "core/chat/files/attachment_summary.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/chat/files/field_question.hpp"
#include "core/chat/files/imported_dataset.hpp"
#include "core/chat/files/stat_number.hpp"
#include "tests/unit/chat/files/staged_files.hpp"
#include "tests/unit/tabular/profile/shared_bytes.hpp"

namespace tavrel {
namespace {

tabular::FileProfile ordersProfile() {
  std::ifstream in(TAVREL_FIXTURES_DIR "/csv/orders.csv", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return tabular::profileFile("orders.csv", test::sharedBytes(bytes.str()));
}

// The amounts show how cells are read: "(300)" is -300, "$ 4.5" is 4.5 and "12%" is 12, so 1250 -
// 300 + 4.5 + 12 + 980.25 = 1946.75. The mean is that sum over five, so the sixth row adds no
// amount. Dates are compared as dates but printed as the cell spells them, and top values with
// equal counts stand in order of first occurrence. Long values are cut here without an ellipsis.
constexpr std::string_view kOrderFields =
    "Field profile:\n"
    "- Order ID [number] min=1,001 max=1,006 mean=1,003.5 sum=6,021; top: 1001 (1), 1002 (1), 1003 (1)\n"
    "- Customer [text] distinct=3; top: Acme Ltd (3), Globex (2), Initech (1)\n"
    "- Amount [number] min=-300 max=1,250 mean=389.35 sum=1,946.75; top: 1,250.00 (1), (300) (1), $ 4.5 (1)\n"
    "- Order Date [date] from=2024-01-02 to=03/15/2024; top: 2024-02-10 (2), 2024-01-05 (1), 2024-01-02 (1)\n"
    "- Paid [boolean] distinct=3; top: yes (3), no (2), true (1)\n"
    "- Notes [text] distinct=4; top: First order (1), Refund, partial (1), A very long note that goes on and "
    "on, well past the sixty-ch (1)\n";

// Cells keep their raw text, in header order; a long one is cut and marked with "…". The delimiter
// j is needed because the closing bracket and quote of "(300)" would end a plain raw string.
constexpr std::string_view kOrderRows[] = {
    R"j({"Order ID":"1001","Customer":"Acme Ltd","Amount":"1,250.00","Order Date":"2024-01-05","Paid":"yes","Notes":"First order"})j",
    R"j({"Order ID":"1002","Customer":"Globex","Amount":"(300)","Order Date":"2024-02-10","Paid":"no","Notes":"Refund, partial"})j",
    R"j({"Order ID":"1003","Customer":"Acme Ltd","Amount":"$ 4.5","Order Date":"2024-01-02","Paid":"yes","Notes":""})j",
    R"j({"Order ID":"1004","Customer":"Initech","Amount":"12%","Order Date":"03/15/2024","Paid":"true","Notes":"A very long note that goes on and on, well past the sixty-ch…"})j",
    R"j({"Order ID":"1005","Customer":"Globex","Amount":"980.25","Order Date":"2024-02-10","Paid":"no","Notes":"ok"})j",
};

// A part that already ends in a line feed, as kOrderFields does, gets no second one, which would
// show as a blank line. At least one part is required, since pop_back on an empty string is
// undefined.
std::string lines(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const auto part : parts) text += std::string(part) + (part.ends_with('\n') ? "" : "\n");
  text.pop_back();
  return text;
}

TEST(AttachmentSummary, WritesTheTemporaryWordingOfAFixtureFile) {
  const tabular::FileProfile profile = ordersProfile();
  // The profile's name has lost its extension, so "orders.csv" in the heading below has to come
  // from the fileName option.
  EXPECT_EQ(profile.sourceName, "orders");
  EXPECT_EQ(
      buildAttachmentSummary(profile, {.temporary = true, .fileName = "orders.csv"}),
      lines({"Attached file (temporary analysis only — NOT saved): orders.csv", "Rows: 6; fields: 6",
             kOrderFields, "Sample rows (first 5):", kOrderRows[0], kOrderRows[1], kOrderRows[2],
             kOrderRows[3], kOrderRows[4],
             "Rules: answer from this profile and the sample rows; never print the full dataset or raw rows; "
             "do not save, upload or import this file unless the user explicitly asks to."}));
}

// Without the temporary flag the heading takes the profile's own name and the samples drop from
// five to three. A knowledge value of false prints "not indexed", whereas leaving both AI options
// out, as in the test above, drops that line.
TEST(AttachmentSummary, WritesTheImportedWordingWithItsOptions) {
  const tabular::FileProfile profile = ordersProfile();
  EXPECT_EQ(
      buildAttachmentSummary(
          profile, {.storedRows = 6, .integrationId = "int_42", .aiFeed = true, .knowledge = false}),
      lines({"Imported dataset (already saved — do not import it again): orders",
             "Rows: 6 (6 stored for querying); fields: 6", "Integration id: int_42",
             "AI Feed: on; AI Knowledge: not indexed", kOrderFields, "Sample rows (first 3):", kOrderRows[0],
             kOrderRows[1], kOrderRows[2],
             "Rules: answer from this profile; never print the full dataset or raw rows; do not create a "
             "report unless the user explicitly asks for one."}));
}

// Missing statistics print as "—" rather than 0, so an empty column can't pass for one that sums
// to zero. With no preview rows the sample heading is left out too.
TEST(AttachmentSummary, WritesAbsentValuesAndTheTemporaryNameFallback) {
  tabular::FileProfile profile{.sourceName = "src", .rowCount = 0, .headers = {"n", "d", "e"}};
  profile.fields = {{.name = "n", .kind = tabular::FieldKind::Number},
                    {.name = "d", .kind = tabular::FieldKind::Date},
                    {.name = "e", .kind = tabular::FieldKind::Text}};
  EXPECT_EQ(
      buildAttachmentSummary(profile, {.temporary = true, .aiFeed = false, .knowledge = true}),
      lines({"Attached file (temporary analysis only — NOT saved): src", "Rows: 0; fields: 3",
             "AI Feed: off; AI Knowledge: indexed", "Field profile:", "- n [number] min=— max=— mean=— sum=—",
             "- d [date] from=— to=—", "- e [text] distinct=0",
             "Rules: answer from this profile and the sample rows; never print the full dataset or raw rows; "
             "do not save, upload or import this file unless the user explicitly asks to."}));
}

// Sixty field lines of about 95 characters come to roughly 5,700, so the "more fields" line still
// fits, and the sample row with its 61 long values carries the text past 8000. Much longer field
// lines would move the cut into the list and break the check on c60.
TEST(AttachmentSummary, ListsAtMost60FieldsAndCutsAt8000Characters) {
  std::string header, row;
  for (int column = 1; column <= 61; ++column) {
    header += (column > 1 ? "," : "") + std::string("c") + std::to_string(column);
    row += (column > 1 ? "," : "") + std::string(60, 'v');
  }
  const tabular::FileProfile profile =
      tabular::profileFile("wide.csv", test::sharedBytes(header + "\n" + row));
  const std::string summary = buildAttachmentSummary(profile, {});
  EXPECT_NE(summary.find("\n- c60 [text]"), std::string::npos);
  EXPECT_EQ(summary.find("\n- c61 ["), std::string::npos);
  EXPECT_NE(summary.find("\n… 1 more fields\n"), std::string::npos);
  EXPECT_TRUE(summary.ends_with("\n…"));
  // Counted in code points, because "…" takes three bytes and size() would give a larger number.
  EXPECT_EQ(test::characterCount(summary), 8000u + 2);  // the cut, a line feed and "…"
}

// The limit counts characters, not bytes: 7999 letters plus "é" are 8001 bytes and pass unchanged.
// One more character brings the cut, which falls after the whole "é" instead of splitting its two
// bytes.
TEST(CapContextText, CountsCharactersAndAddsAnEllipsisLine) {
  struct Case {
    std::string text, want;
  };
  const std::string a8000(8000, 'a');
  for (const auto& [text, want] : std::vector<Case>{
           {a8000, a8000},
           {a8000 + "b", a8000 + "\n…"},
           {std::string(7999, 'a') + "é", std::string(7999, 'a') + "é"},  // 8000 characters, 8001 bytes
           {std::string(7999, 'a') + "éz", std::string(7999, 'a') + "é\n…"},
       })
    EXPECT_EQ(capContextText(text), want) << text.size();
}

// Grouping starts at an absolute value of 1000 and is decided before rounding, so 999.999 takes
// the plain path and comes out as "1000" without a comma. A tag that is no locale gives the en-US
// form instead of an error.
TEST(FormatStatNumber, GroupsLargeNumbersAndRoundsSmallOnes) {
  struct Case {
    std::optional<double> value;
    std::string_view locale, want;
  };
  // Two-place rounding acts like floor(x * 100 + 0.5) / 100: for -0.125 that is floor(-12) / 100 =
  // -0.12. A tiny negative must print "0", not "-0".
  for (auto [value, locale, want] : std::initializer_list<Case>{
           {std::nullopt, "en-US", "—"},
           {std::numeric_limits<double>::infinity(), "en-US", "—"},
           {std::nan(""), "en-US", "—"},
           {1234.5, "en-US", "1,234.5"},
           {1234.567, "en-US", "1,234.57"},
           {-1500, "en-US", "-1,500"},
           {1000, "en-US", "1,000"},
           {1234567.891, "de-DE", "1.234.567,89"},
           {1234.5, "not a locale!", "1,234.5"},
           {3.5, "de-DE", "3.5"},  // small numbers are plain
           {12, "en-US", "12"},
           {0.125, "en-US", "0.13"},
           {-0.125, "en-US", "-0.12"},  // halves toward positive infinity
           {-0.001, "en-US", "0"},
           {999.999, "en-US", "1000"},
           {0.1 + 0.2, "en-US", "0.3"},
       })
    EXPECT_EQ(formatStatNumber(value, locale), want) << (value ? *value : 0) << " " << locale;
}

// Blocks follow the order of the records, with a blank line between them. A record holding little
// more than a name is announced as a document; one with a full profile gets the text of
// buildAttachmentSummary.
TEST(ImportedContext, AnnouncesDocumentsAndDatasets) {
  const tabular::FileProfile orders = ordersProfile();
  const std::vector<ImportedDataset> datasets = {
      {.profile = {.sourceName = "handbook.pdf"}, .knowledge = true},
      {.profile = orders, .integrationId = "int_7", .storedRows = 6, .aiFeed = false, .knowledge = false},
      {.profile = {.sourceName = "notes.txt"}},
  };
  const std::string context = buildImportedContext(datasets);
  const std::string datasetBlock = buildAttachmentSummary(
      orders, {.storedRows = 6, .integrationId = "int_7", .aiFeed = false, .knowledge = false});
  EXPECT_EQ(
      context,
      "Imported document (already saved — do not upload it again): handbook.pdf. AI Knowledge: indexed. Use "
      "knowledge search to answer; never print the whole document.\n\n" +
          datasetBlock +
          "\n\nImported document (already saved — do not upload it again): notes.txt. AI Knowledge: not "
          "indexed. Use knowledge search to answer; never print the whole document.");
  // Both sides of the comparison above use the same builder, so a lost status line would go
  // unnoticed there; this check pins it.
  EXPECT_NE(datasetBlock.find("\nAI Feed: off; AI Knowledge: not indexed\n"), std::string::npos);
  EXPECT_EQ(buildImportedContext({}), "");
}

// The profile's members sit at the top level beside the record's own. Unset optionals such as
// integrationId are left out, whereas empty lists and false flags are written.
TEST(ImportedDatasetJson, FlattensTheProfileAndLeavesAbsentFieldsOut) {
  const ImportedDataset dataset{.profile = {.sourceName = "doc", .rowCount = 0},
                                .knowledgeError = "no dataset"};
  EXPECT_EQ(nlohmann::ordered_json(dataset).dump(),
            R"({"sourceName":"doc","rowCount":0,"headers":[],"fields":[],"preview":[],"aiFeed":false,)"
            R"("knowledge":false,"knowledgeError":"no dataset"})");
}

TEST(FieldQuestion, AsksByTheFieldKind) {
  const tabular::FileProfile profile{.sourceName = "orders"};
  struct Case {
    tabular::FieldKind kind;
    std::string_view want;
  };
  for (auto [kind, want] : std::initializer_list<Case>{
           {tabular::FieldKind::Number,
            "In orders, analyse \"Amount\": distribution, min/max/average, and any outliers. Do not print "
            "the "
            "dataset."},
           {tabular::FieldKind::Date, "In orders, show the trend over \"Amount\". Do not print the dataset."},
           {tabular::FieldKind::Boolean,
            "In orders, break down \"Amount\" by value. Do not print the dataset."},
           {tabular::FieldKind::Text,
            "In orders, show the top values and counts for \"Amount\" and what stands out. Do not print the "
            "dataset."},
       })
    EXPECT_EQ(buildFieldQuestion(profile, {.name = "Amount", .kind = kind}), want);
}

}  // namespace
}  // namespace tavrel
