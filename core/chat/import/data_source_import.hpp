#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/chat/files/staged_file.hpp"
#include "core/chat/import/import_services.hpp"
#include "core/services/integrations_config.hpp"

namespace tavrel {

// What importing one spreadsheet as a data source gives.
struct DataSourceImport {
  std::string integrationId;
  std::string sourceName;
  std::size_t rowCount = 0;
  std::size_t storedRows = 0;
  std::vector<std::string> headers;
};

// Rows stored so far of those to store; told once the configuration is written and after each row.
using ImportProgress = std::function<void(std::size_t stored, std::size_t toStore)>;

// What the entry of an import says until its last row is stored: an import that never ends (the
// window closed, the session ended) is never taken for a complete one.
inline constexpr const char* kImportNotFinished = "Import did not finish";

// The integration entry of an imported file ("csv" or "excel"): no credentials, no endpoints,
// synchronised now (`syncedAt`, ISO 8601 UTC), marked as not finished.
IntegrationEntry fileIntegrationEntry(const std::string& id, const std::string& name, const std::string& type,
                                      bool aiFeed, bool knowledge, const std::string& syncedAt);

// What the entry of an import that stopped says, before "21 of 300 rows stored".
inline constexpr const char* kImportStopped = "Import stopped: ";

// "Import stopped: 21 of 300 rows stored"
std::string importStoppedText(std::size_t stored, std::size_t toStore);

// The file becomes a file integration of the workspace (written before any row) and its first
// 300 data rows data records, one after another, with a summary record when it has more. The entry
// then says "success"; an import that fails or is cancelled (by the user, or by its window closing)
// says how many rows it stored. An unfinished import of the same file (same name, type and bytes)
// is taken up: its entry is written anew and its rows go on after those it stored, so that trying
// again never stores a row twice. Throws with the message the import-choice card shows (for a
// refused record, with the rows stored), or operation_aborted when cancelled.
Task<DataSourceImport> importFileAsDataSource(ImportServices services, StagedFile file, bool aiFeed,
                                              bool knowledge = false, ImportProgress progress = {});

}  // namespace tavrel
