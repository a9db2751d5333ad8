/*
 * Checks the chat messages that follow an import: the Markdown text for a success, the message
 * that carries the record for its card, and the message that lists failures. importedDatasetOf
 * merges the staged file, its profile, the import result and the upload outcome into one record,
 * and announcementText chooses its wording from such a record. The helpers build records directly,
 * so the wording is tested apart from the merging.
 */
#include "core/chat/import/import_announcement.hpp"

#include <gtest/gtest.h>

#include "tests/unit/chat/files/staged_files.hpp"

namespace tavrel {
namespace {

tabular::FileProfile salesProfile(std::size_t rows = 301) {
  tabular::FileProfile profile;
  profile.sourceName = "sales";
  profile.rowCount = rows;
  profile.headers = {"region", "amount"};
  profile.fields = {tabular::FieldProfile{.name = "region"},
                    tabular::FieldProfile{.name = "amount", .kind = tabular::FieldKind::Number}};
  profile.preview = {{"North", "10"}};
  return profile;
}

// Leaves headers, fields and integrationId empty, the shape that is announced as a document.
ImportedDataset document(std::string name, bool uploaded, std::optional<std::string> error = std::nullopt) {
  ImportedDataset record;
  record.profile.sourceName = std::move(name);
  record.knowledge = uploaded;
  record.knowledgeError = std::move(error);
  return record;
}

TEST(ImportAnnouncement, SaysWhatWasImportedAndWhere) {
  ImportedDataset analytics{
      .profile = salesProfile(), .integrationId = "file_1", .storedRows = 300, .aiFeed = true};
  ImportedDataset both = analytics;
  both.knowledge = true;
  ImportedDataset knowledgeOnly{.profile = salesProfile(12), .knowledge = true};
  // Has an integration id as well as an upload error, so the import still reads as a success and
  // the error becomes a paragraph of its own before the closing hint.
  ImportedDataset knowledgeFailed = analytics;
  knowledgeFailed.knowledgeError = "Dify is down";
  const std::string click = "\n\nClick a field below to ask about it, or ask your own question.";
  struct Case {
    const char* name;
    ImportedDataset record;
    std::string want;
  };
  // A record with a stored count reads "300 of 301 rows", one without it just "12 rows". Documents
  // get no closing hint, having no fields to click. In the last case the asterisks and brackets
  // are escaped, or Markdown could take them as formatting.
  for (const auto& [name, record, want] : std::initializer_list<Case>{
           {"analytics", analytics, "Imported **sales** — 300 of 301 rows, 2 fields · Analytics." + click},
           {"both", both,
            "Imported **sales** — 300 of 301 rows, 2 fields · Analytics + AI Knowledge." + click},
           {"knowledge only", knowledgeOnly,
            "Imported **sales** — 12 rows, 2 fields · AI Knowledge." + click},
           {"knowledge failed", knowledgeFailed,
            "Imported **sales** — 300 of 301 rows, 2 fields · Analytics.\n\nAI Knowledge: Dify is down" +
                click},
           {"document added", document("guide", true), "Added **guide** to AI Knowledge."},
           {"document failed", document("guide", false, "No knowledge dataset"),
            "Could not add **guide** to AI Knowledge.\n\nAI Knowledge: No knowledge dataset"},
           {"name shown literally", document("Q1 *final* [draft]", true),
            "Added **Q1 \\*final\\* \\[draft\\]** to AI Knowledge."},
       }) {
    EXPECT_EQ(announcementText(record), want) << name;
  }
}

TEST(ImportAnnouncement, MessagesCarryTheRecordOrTheFailures) {
  const auto announcing = announcementMessage(document("guide", true));
  EXPECT_EQ(announcing.role, "assistant");
  EXPECT_FALSE(announcing.error);
  ASSERT_TRUE(announcing.datasetCard);
  EXPECT_EQ(announcing.datasetCard->profile.sourceName, "guide");

  const auto failed = importFailuresMessage({"a.csv: The file has no data rows.", "b.pdf: Import failed"});
  EXPECT_TRUE(failed.error);
  EXPECT_FALSE(failed.datasetCard);
  EXPECT_EQ(failed.content,
            "Some files could not be imported:\na.csv: The file has no data rows.\nb.pdf: Import failed");
}

// The profile says 5 rows and the import 301, so the count in the result shows which one was used.
// The import supplies the counts, while the field details still come from the profile.
TEST(ImportedDatasetOf, TakesCountsFromTheImportElseFromTheProfile) {
  const auto file = test::stagedFile("sales.csv", "region,amount\nNorth,10\n");
  const DataSourceImport imported{.integrationId = "file_1",
                                  .sourceName = "sales",
                                  .rowCount = 301,
                                  .storedRows = 300,
                                  .headers = {"region", "amount"}};

  auto record = importedDatasetOf(file, salesProfile(5), imported, true, {.uploaded = true});
  EXPECT_EQ(record.integrationId, "file_1");
  EXPECT_EQ(record.storedRows, 300u);
  EXPECT_EQ(record.profile.rowCount, 301u);
  EXPECT_EQ(record.profile.fields.size(), 2u);
  EXPECT_TRUE(record.aiFeed);
  EXPECT_TRUE(record.knowledge);

  record = importedDatasetOf(file, salesProfile(5), std::nullopt, true, {.error = "down"});
  EXPECT_FALSE(record.integrationId);
  EXPECT_FALSE(record.storedRows);
  EXPECT_EQ(record.profile.rowCount, 5u);
  EXPECT_FALSE(record.aiFeed);  // the AI Feed is for data sources only
  EXPECT_EQ(record.knowledgeError, "down");

  // With neither profile nor import, the name is the file name less its last extension:
  // "guide.v2.pdf" gives "guide.v2".
  record = importedDatasetOf(test::stagedFile("guide.v2.pdf", "%PDF"), std::nullopt, std::nullopt, false,
                             {.uploaded = true});
  EXPECT_EQ(record.profile.sourceName, "guide.v2");
  EXPECT_EQ(record.profile.rowCount, 0u);
  EXPECT_TRUE(record.profile.headers.empty());
}

}  // namespace
}  // namespace tavrel
