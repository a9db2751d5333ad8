/*
 * Checks the view data of the card for an imported dataset: counts, badges, fields, suggested
 * questions and a small preview. A helper builds a dataset just past the display limits, and the
 * second test strips it down to see which parts fall away.
 */
#include "core/chat/import/dataset_card.hpp"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

// Seven columns against six shown, six preview rows against five, and 301 rows against 300 stored:
// each is one over, so each limit is seen to act.
ImportedDataset wideDataset() {
  ImportedDataset dataset;
  auto& profile = dataset.profile;
  profile.sourceName = "orders";
  profile.rowCount = 301;
  profile.headers = {"a", "b", "c", "d", "e", "f", "when"};
  for (const auto& header : profile.headers) profile.fields.push_back(tabular::FieldProfile{.name = header});
  profile.fields.back().kind = tabular::FieldKind::Date;
  for (int row = 0; row < 6; ++row) profile.preview.push_back({"1", "2", "3", "4", "5", "6", "7"});
  profile.preview[1].resize(3);  // a short row shows "—" where it has no value
  dataset.integrationId = "file_1";
  dataset.storedRows = 300;
  dataset.aiFeed = true;
  dataset.knowledge = true;
  return dataset;
}

TEST(DatasetCardView, ShowsCountsBadgesFieldsQuestionsAndPreview) {
  const auto view = datasetCardView(wideDataset(), "en-US");
  EXPECT_EQ(view["sourceName"], "orders");
  EXPECT_EQ(view["countsLine"], "300 of 301 rows · 7 fields");
  EXPECT_EQ(view["badges"], json::array({"AI Feed", "Knowledge"}));
  EXPECT_EQ(view["knowledgeError"], "");
  ASSERT_EQ(view["fields"].size(), 7u);
  // The column limit applies to the preview alone: the seventh field still gets its entry, and its
  // date kind picks the trend question.
  EXPECT_EQ(view["fields"][6],
            (json{{"kind", "date"},
                  {"name", "when"},
                  {"tooltip", "Ask about when"},
                  {"question", "In orders, show the trend over \"when\". Do not print the dataset."}}));
  EXPECT_EQ(view["summariseQuestion"],
            "Summarise orders and highlight what needs attention. Do not print the dataset.");
  EXPECT_EQ(view["standsOutQuestion"],
            "What should I investigate first in orders? Do not print the dataset.");
  const auto& preview = view["preview"];
  EXPECT_EQ(preview["headers"], json::array({"a", "b", "c", "d", "e", "f"}));
  ASSERT_EQ(preview["rows"].size(), 5u);
  EXPECT_EQ(preview["rows"][0], json::array({"1", "2", "3", "4", "5", "6"}));
  EXPECT_EQ(preview["rows"][1], json::array({"1", "2", "3", "—", "—", "—"}));
  EXPECT_EQ(preview["note"], "Showing 6 of 7 columns.");
}

// With no stored count the row count stands in for it, giving "301 of 301". The field count
// follows headers, cut to 2 here, not the seven entries left in fields.
TEST(DatasetCardView, ADocumentOrAFailedUploadShowsLess) {
  ImportedDataset knowledgeOnly = wideDataset();
  knowledgeOnly.integrationId.reset();
  knowledgeOnly.storedRows.reset();
  knowledgeOnly.aiFeed = false;
  knowledgeOnly.knowledge = false;
  knowledgeOnly.knowledgeError = "Dify is down";
  knowledgeOnly.profile.headers.resize(2);
  auto view = datasetCardView(knowledgeOnly, "en-US");
  EXPECT_EQ(view["countsLine"], "301 of 301 rows · 2 fields");
  EXPECT_EQ(view["badges"], json::array());
  EXPECT_EQ(view["knowledgeError"], "AI Knowledge: Dify is down");
  EXPECT_EQ(view["preview"]["note"], "");

  ImportedDataset document;
  document.profile.sourceName = "guide";
  document.knowledge = true;
  view = datasetCardView(document, "en-US");
  EXPECT_EQ(view["countsLine"], "0 of 0 rows · 0 fields");
  EXPECT_EQ(view["fields"], json::array());
  // A profile without headers gives null here, not a table with no rows.
  EXPECT_TRUE(view["preview"].is_null());
}

}  // namespace
}  // namespace tavrel
