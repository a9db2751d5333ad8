#include "core/chat/import/data_source_import.hpp"

#include <algorithm>
#include <stdexcept>

#include "core/chat/import/data_record.hpp"
#include "core/chat/import/record_creation.hpp"
#include "core/chat/profile/file_names.hpp"
#include "core/chat/profile/tabular_contents.hpp"
#include "core/platform/iso_time.hpp"
#include "core/services/unique_id.hpp"

namespace tavrel {

IntegrationEntry fileIntegrationEntry(const std::string& id, const std::string& name, const std::string& type,
                                      bool aiFeed, bool knowledge, const std::string& syncedAt) {
  return IntegrationEntry{{"id", id},
                          {"name", name},
                          {"type", type},
                          {"grantType", "client_credentials"},
                          {"tokenUrl", ""},
                          {"clientId", ""},
                          {"clientSecret", ""},
                          {"apiKey", ""},
                          {"username", ""},
                          {"password", ""},
                          {"scope", ""},
                          {"endpoints", IntegrationEntry::array()},
                          {"enabled", true},
                          {"ai_feed_enabled", aiFeed},
                          {"push_to_knowledge", knowledge},
                          {"lastSyncAt", syncedAt},
                          {"lastSyncStatus", "success"}};
}

Task<DataSourceImport> importFileAsDataSource(ImportServices services, StagedFile file, bool aiFeed,
                                              bool knowledge, ImportProgress progress) {
  if (!isSpreadsheetName(file.name))
    throw std::runtime_error("Only CSV and Excel files can be imported as data sources.");
  const auto account = co_await services.identity.lookupWorkspace();
  if (!account) throw std::runtime_error("You need to be signed in to upload data.");
  if (account->membershipError) throw *account->membershipError;
  if (account->organisationId.empty())
    throw std::runtime_error("Your workspace is not ready yet. Finish onboarding first.");

  const TabularContents contents = readTabularFile(file);
  if (contents.headers().empty()) throw std::runtime_error("The file has no header row.");
  if (contents.rowCount() == 0) throw std::runtime_error("The file has no data rows.");

  const ImportedFileRecords records{.integrationId = "file_" + uniqueId(services.clock, services.random),
                                    .fileName = file.name,
                                    .sourceType = isWorkbookName(file.name) ? "excel" : "csv",
                                    .sourceName = stripExtension(file.name),
                                    .organisationId = account->organisationId};

  // The new entry goes first; the stored list is replaced whole before any row is stored.
  std::vector<IntegrationEntry> entries{fileIntegrationEntry(records.integrationId, records.sourceName,
                                                             records.sourceType, aiFeed, knowledge,
                                                             formatIsoUtc(services.clock.nowMs()))};
  auto stored = co_await readIntegrationsConfigForUpdate(services.api, *account);
  for (auto& entry : stored) {
    const auto id = entry.find("id");
    if (id == entry.end() || *id != records.integrationId) entries.push_back(std::move(entry));
  }
  co_await writeIntegrationsConfig(services.api, *account, std::move(entries));

  const auto toStore = std::min(contents.rowCount(), kStoredRowLimit);
  if (progress) progress(0, toStore);
  for (std::size_t row = 0; row < toStore; ++row) {
    const auto record = rowRecord(records, contents, row, services.clock.nowMs());
    co_await createDataRecordWithRetry(services, record);
    if (progress) progress(row + 1, toStore);
  }
  if (contents.rowCount() > kStoredRowLimit) {
    const auto summary = summaryRecord(records, contents, services.clock.nowMs());
    co_await createDataRecordWithRetry(services, summary);
  }
  co_return DataSourceImport{.integrationId = records.integrationId,
                             .sourceName = records.sourceName,
                             .rowCount = contents.rowCount(),
                             .storedRows = toStore,
                             .headers = contents.headers()};
}

}  // namespace tavrel
