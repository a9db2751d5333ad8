/*
 * Checks what an import writes for a file: a record per row, a summary record and the integration
 * entry, plus the recognition of rate-limit errors. The file's details and parsed contents go into
 * rowRecord and summaryRecord together with a time in milliseconds, passed in so that keys and
 * timestamps are predictable. Document ids build on a stem that is computed first and stored in
 * the file details.
 */
#include "core/chat/import/data_record.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "core/chat/import/data_source_import.hpp"
#include "core/chat/import/record_creation.hpp"
#include "tests/unit/tabular/profile/shared_bytes.hpp"

namespace tavrel {
namespace {

// The dot inside the file name lets the tests tell keys, which use the full name, from labels,
// which use the name less its last extension. idStem is unset here; the test of ids copies this
// and fills it in.
const ImportedFileRecords kFile{.integrationId = "file_abc",
                                .fileName = "sales.2024.csv",
                                .sourceType = "csv",
                                .sourceName = "sales.2024",
                                .organisationId = "org1"};

// Index 1 is the second data row: the key and _rowIndex count from 0, the label from 1. The short
// row "South" is filled up with empty strings, so each header still has a value.
TEST(DataRecord, ARowRecordHoldsTheRowInHeaderOrderWithItsIndex) {
  const auto contents =
      tabular::readTabularFile("sales.2024.csv", test::sharedBytes("region,amount,id\nNorth,10,7\nSouth\n"));
  const auto record = rowRecord(kFile, contents, 1, 1767225600123);
  EXPECT_EQ(record.rawData, R"({"region":"South","amount":"","id":"","_rowIndex":1,"_totalRows":2})");
  EXPECT_EQ(record.label, "sales.2024 - Row 2");
  EXPECT_EQ(record.recordKey, "csv_sales.2024.csv_row_1_1767225600123");
  EXPECT_EQ(record.syncedAt, "2026-01-01T00:00:00.123Z");
  // raw_data holds the row as JSON text, not as a nested object, and the document id is not among
  // the members.
  EXPECT_EQ(dataRecordDocument(record), (json{{"integration_id", "file_abc"},
                                              {"endpoint_id", "csv_sales.2024.csv"},
                                              {"source_type", "csv"},
                                              {"data_type", "sales.2024"},
                                              {"organisation_id", "org1"},
                                              {"raw_data", record.rawData},
                                              {"record_key", record.recordKey},
                                              {"label", "sales.2024 - Row 2"},
                                              {"synced_at", "2026-01-01T00:00:00.123Z"}}));
}

// The stem depends on its inputs alone, so the same bytes under the same import id and name give
// the same record ids again. "file_ab" with "csales.csv" joins to the same text as "file_abc" with
// "sales.csv", so plain concatenation would make the two collide.
TEST(DataRecord, RecordIdsNameTheImportTheFileAndTheRow) {
  const auto stem = recordIdStem("file_abc", "sales.csv", "id\n1\n");
  EXPECT_TRUE(std::regex_match(stem, std::regex("[0-9a-f]{24}")));
  EXPECT_EQ(recordIdStem("file_abc", "sales.csv", "id\n1\n"), stem);
  // Another import, another name, other bytes, or the same parts split elsewhere: other ids.
  for (const auto& other :
       {recordIdStem("file_abd", "sales.csv", "id\n1\n"), recordIdStem("file_abc", "sales2.csv", "id\n1\n"),
        recordIdStem("file_abc", "sales.csv", "id\n2\n"), recordIdStem("file_ab", "csales.csv", "id\n1\n")})
    EXPECT_NE(other, stem);

  std::string csv = "id\n";
  for (int row = 0; row < 301; ++row) csv += std::to_string(row) + "\n";
  const auto contents = tabular::readTabularFile("sales.csv", test::sharedBytes(csv));
  auto file = kFile;
  file.idStem = stem;
  EXPECT_EQ(rowRecord(file, contents, 0, 0).documentId, stem + "_0");
  // The longest ids stay within the document service's 36 characters.
  EXPECT_EQ(rowRecord(file, contents, kStoredRowLimit - 1, 0).documentId, stem + "_299");
  // 24 hex digits plus "_summary" make 32 characters, longer than the 28 of the last stored row.
  EXPECT_EQ(summaryRecord(file, contents, 0).documentId, stem + "_summary");
  EXPECT_LE(summaryRecord(file, contents, 0).documentId.size(), 36u);
}

// 301 rows are one over the stored limit of 300, just enough to be truncated. totalRows keeps the
// real count while storedRows stops at the limit.
TEST(DataRecord, TheSummaryRecordTellsHowManyRowsWereLeftOut) {
  std::string csv = "id,name\n";
  for (int row = 0; row < 301; ++row) csv += std::to_string(row) + ",x\n";
  const auto contents = tabular::readTabularFile("sales.2024.csv", test::sharedBytes(csv));
  const auto record = summaryRecord(kFile, contents, 1767225600000);
  EXPECT_EQ(record.rawData, R"({"headers":["id","name"],"totalRows":301,"storedRows":300,"truncated":true,)"
                            R"("note":"Truncated. Showing 300 of 301 rows."})");
  EXPECT_EQ(record.label, "sales.2024 - Summary (301 total rows)");
  EXPECT_EQ(record.recordKey, "csv_sales.2024.csv_summary_1767225600000");
}

// Walking items() checks the order of the keys as well as their presence, so a new field also
// needs its place in this list. The two flags differ, so swapped arguments would fail.
TEST(FileIntegrationEntry, HasTheFieldsOfAFileImportInOrder) {
  const auto entry =
      fileIntegrationEntry("file_1", "sales", "excel", false, true, "2026-01-01T00:00:00.000Z");
  std::vector<std::string> names;
  for (const auto& [name, value] : entry.items()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"id", "name", "type", "grantType", "tokenUrl", "clientId",
                                             "clientSecret", "apiKey", "username", "password", "scope",
                                             "endpoints", "enabled", "ai_feed_enabled", "push_to_knowledge",
                                             "lastSyncAt", "lastSyncStatus", "lastSyncMessage"}));
  EXPECT_EQ(entry["type"], "excel");
  EXPECT_EQ(entry["grantType"], "client_credentials");
  EXPECT_EQ(entry["clientSecret"], "");
  EXPECT_EQ(entry["endpoints"], IntegrationEntry::array());
  EXPECT_EQ(entry["enabled"], true);
  EXPECT_EQ(entry["ai_feed_enabled"], false);
  EXPECT_EQ(entry["push_to_knowledge"], true);
  // Not finished until the import says so.
  EXPECT_EQ(entry["lastSyncStatus"], "error");
  EXPECT_EQ(entry["lastSyncMessage"], "Import did not finish");
}

// Status 429, the type "429" or the words "rate limit" in upper or lower case each suffice. The
// words need the space between them: "rate-limited" does not match.
TEST(IsRateLimitError, ByStatusCodeOrWording) {
  struct Case {
    std::function<void()> raise;
    bool want;
  };
  for (const auto& [raise, want] : std::initializer_list<Case>{
           {[] { throw ApiError("Too many", 429, "general_rate_limit_exceeded"); }, true},
           {[] { throw ApiError("Too many", 400, "429"); }, true},
           {[] { throw ApiError("Rate Limit for the current endpoint has been exceeded.", 403); }, true},
           {[] { throw std::runtime_error("hit the RATE LIMIT"); }, true},
           {[] { throw ApiError("Server error", 500, "general_unknown"); }, false},
           {[] { throw std::runtime_error("rate-limited"); }, false},
       }) {
    // The error is caught as std::exception, so the status and type of an ApiError have to be
    // found through the base reference.
    try {
      raise();
    } catch (const std::exception& e) {
      EXPECT_EQ(isRateLimitError(e), want) << e.what();
    }
  }
}

}  // namespace
}  // namespace tavrel
