#include "core/chat/import/data_source_import.hpp"

#include <algorithm>
#include <boost/asio/this_coro.hpp>
#include <optional>
#include <stdexcept>

#include "core/base/file_names.hpp"
#include "core/base/json_text.hpp"
#include "core/chat/import/data_record.hpp"
#include "core/chat/import/record_creation.hpp"
#include "core/chat/staging/staged_reading.hpp"
#include "core/page/attempt.hpp"
#include "core/platform/iso_time.hpp"
#include "core/platform/log.hpp"
#include "core/services/appwrite_query.hpp"
#include "core/services/unique_id.hpp"
#include "core/tabular/profile/spreadsheet_names.hpp"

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
                          {"lastSyncStatus", "error"},
                          {"lastSyncMessage", kImportNotFinished}};
}

std::string importStoppedText(std::size_t stored, std::size_t toStore) {
  return kImportStopped + std::to_string(stored) + " of " + std::to_string(toStore) + " rows stored";
}

namespace {

// The entry's outcome: "success" without a message, or "error" with one. A failure to record it
// leaves the entry as it was (never "success" before the rows are stored).
Task<void> recordImportOutcome(ImportServices services, WorkspaceRecord account, std::string id,
                               std::string status, std::string message) {
  try {
    auto entries = co_await readIntegrationsConfigForUpdate(services.api, account);
    const auto entry = std::find_if(entries.begin(), entries.end(), [&](const IntegrationEntry& e) {
      const auto it = e.find("id");
      return it != e.end() && *it == id;
    });
    if (entry == entries.end()) co_return;  // removed meanwhile: nothing to record
    (*entry)["lastSyncStatus"] = status;
    if (message.empty())
      entry->erase("lastSyncMessage");
    else
      (*entry)["lastSyncMessage"] = message;
    co_await writeIntegrationsConfig(services.api, account, std::move(entries));
  } catch (const std::exception& e) {
    log::warn(std::string("import: could not record the outcome of ") + id + ": " + e.what());
  }
}

// An entry of this file's name and type whose import never ended: cut off (the process ended)
// or stopped (a record refused, the user's Cancel, its window closing).
bool isUnfinishedImportOf(const IntegrationEntry& entry, const ImportedFileRecords& file) {
  if (stringField(entry, "name") != file.sourceName || stringField(entry, "type") != file.sourceType ||
      stringField(entry, "lastSyncStatus") != "error")
    return false;
  const auto message = stringField(entry, "lastSyncMessage").value_or("");
  return message == kImportNotFinished || message.starts_with(kImportStopped);
}

// The unfinished import of this very file (its first row is stored under the id this file gives
// it), newest first; a new try goes on with it rather than storing its rows a second time.
Task<std::optional<std::string>> unfinishedImportOf(ImportServices& services,
                                                    const std::vector<IntegrationEntry>& entries,
                                                    const ImportedFileRecords& file, std::string_view bytes) {
  for (const auto& entry : entries) {
    if (!isUnfinishedImportOf(entry, file)) continue;
    const auto id = stringField(entry, "id").value_or("");
    auto firstRow = recordIdStem(id, file.fileName, bytes) + "_0";
    const auto found =
        co_await attempt<ApiError>(services.account.getDocument(kDataRecordCollection, std::move(firstRow)));
    if (found) co_return id;
    // Not found: another file of that name, or an import cut off before its first row.
    if (found.failureAs<ApiError>()->status != 404) std::rethrow_exception(found.failure());
  }
  co_return std::nullopt;
}

// How many records an import stored: its rows come first, one after another, then the summary.
Task<std::size_t> storedRecordsOf(ImportServices& services, const std::string& integrationId) {
  std::vector<std::string> queries{appwrite_query::equal("integration_id", integrationId),
                                   appwrite_query::limit(1)};
  const auto listed = co_await services.account.listDocuments(kDataRecordCollection, std::move(queries));
  co_return countField(listed, "total").value_or(0);
}

// Stores the first `toStore` rows, counting them in `stored`, then the summary of a longer file.
Task<void> storeRecords(ImportServices& services, const ImportedFileRecords& records,
                        const tabular::TabularContents& contents, std::size_t toStore, std::size_t& stored,
                        const ImportProgress& progress) {
  for (; stored < toStore; ++stored) {
    const auto record = rowRecord(records, contents, stored, services.clock.nowMs());
    co_await createDataRecordWithRetry(services, record);
    if (progress) progress(stored + 1, toStore);
  }
  if (contents.rowCount() > kStoredRowLimit) {
    const auto summary = summaryRecord(records, contents, services.clock.nowMs());
    co_await createDataRecordWithRetry(services, summary);
  }
}

}  // namespace

Task<DataSourceImport> importFileAsDataSource(ImportServices services, StagedFile file, bool aiFeed,
                                              bool knowledge, ImportProgress progress) {
  if (!tabular::isSpreadsheetName(file.name))
    throw std::runtime_error("Only CSV and Excel files can be imported as data sources.");
  const auto account = co_await services.identity.lookupWorkspace();
  if (!account) throw std::runtime_error("You need to be signed in to upload data.");
  if (account->membershipError) throw *account->membershipError;
  if (account->organisationId.empty())
    throw std::runtime_error("Your workspace is not ready yet. Finish onboarding first.");

  // The file was read once, when it was staged; a reading still under way is awaited here.
  const auto reading = co_await awaitReading(file);
  if (!reading || !reading->read()) throw tabular::TabularReadError(reading ? reading->error : "");
  const tabular::TabularContents& contents = *reading->contents;
  if (contents.headers().empty()) throw std::runtime_error("The file has no header row.");
  if (contents.rowCount() == 0) throw std::runtime_error("The file has no data rows.");

  ImportedFileRecords records{.fileName = file.name,
                              .sourceType = tabular::isWorkbookName(file.name) ? "excel" : "csv",
                              .sourceName = stripExtension(file.name),
                              .organisationId = account->organisationId};
  auto listed = co_await readIntegrationsConfigForUpdate(services.api, *account);
  const auto unfinished = co_await unfinishedImportOf(services, listed, records, file.bytes());
  records.integrationId = unfinished.value_or("file_" + uniqueId(services.clock, services.random));
  records.idStem = recordIdStem(records.integrationId, records.fileName, file.bytes());

  // The new (or taken up) entry goes first; the stored list is replaced whole before any row is
  // stored.
  std::vector<IntegrationEntry> entries{fileIntegrationEntry(records.integrationId, records.sourceName,
                                                             records.sourceType, aiFeed, knowledge,
                                                             formatIsoUtc(services.clock.nowMs()))};
  for (auto& entry : listed) {
    const auto id = entry.find("id");
    if (id == entry.end() || *id != records.integrationId) entries.push_back(std::move(entry));
  }
  co_await writeIntegrationsConfig(services.api, *account, std::move(entries));

  const auto toStore = std::min(contents.rowCount(), kStoredRowLimit);
  std::size_t stored = 0;
  // A taken-up import goes on after the rows it stored; a row stored once more is refused anyway.
  if (unfinished) {
    const auto already = co_await storedRecordsOf(services, records.integrationId);
    stored = std::min(already, toStore);
  }
  if (progress) progress(stored, toStore);
  const auto storedAll =
      co_await attempt(storeRecords(services, records, contents, toStore, stored, progress));
  if (!storedAll) {
    // Stopped by the user, by a refused record, or by its window closing (a reload, quitting,
    // signing out): the entry says how many rows were stored, so that it reads neither as
    // complete nor as untouched. After a sign-out the write is refused, and the entry keeps
    // saying that the import did not finish.
    const auto state = co_await asio::this_coro::cancellation_state;
    const bool cancelled = state.cancelled() != asio::cancellation_type::none;
    if (cancelled) co_await asio::this_coro::reset_cancellation_state();
    const auto stopped = importStoppedText(stored, toStore);
    co_await recordImportOutcome(services, *account, records.integrationId, "error", stopped);
    if (cancelled) throw boost::system::system_error(asio::error::operation_aborted);
    // The card tells the user what was kept as well as why it stopped.
    auto reason = storedAll.failureText("Import failed");
    if (!reason.ends_with('.')) reason += '.';
    throw std::runtime_error(reason + " " + stopped + ".");
  }
  co_await recordImportOutcome(services, *account, records.integrationId, "success", "");
  co_return DataSourceImport{.integrationId = records.integrationId,
                             .sourceName = records.sourceName,
                             .rowCount = contents.rowCount(),
                             .storedRows = toStore,
                             .headers = contents.headers()};
}

}  // namespace tavrel
