#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/services/account_service.hpp"
#include "core/services/identity_lookup.hpp"
#include "core/services/service_client.hpp"

namespace tavrel {

// One row of the workspace's data sources: an integration (or one of its endpoints), the stored
// records of an integration and endpoint, or a knowledge document.
struct DataSourceEntry {
  std::string id;
  std::string name;
  std::string category;  // "file", "connected", "dataset" or "knowledge"
  std::string format;
  bool structured = true;
  std::string status;
  std::size_t recordCount = 0;
  bool aiFeedEnabled = true;
  bool aiKnowledge = false;
  std::optional<std::string> integrationId;
  std::optional<std::string> endpointId;
  std::optional<std::string> dataType;
  std::optional<std::string> lastSyncedAt;
};

// The stored records of one integration id and endpoint id among the newest ones.
struct DataRecordCount {
  std::string key;  // integration id, "::", endpoint id
  std::string integrationId;
  std::string endpointId;
  std::size_t count = 0;
  std::string syncedAt;  // of the newest record: its synced_at, else its creation time
};

// In the order the keys first appear among the organisation's 200 newest records, newest first.
using DataRecordCounts = std::vector<DataRecordCount>;

struct KnowledgeDataset {
  std::string id;  // the settings document's id
  std::string name;
  std::string datasetId;
};

// Empty without an organisation or when the listing fails.
Task<DataRecordCounts> countDataRecords(AccountService& account, WorkspaceRecord workspace);
// The integrations of the configuration (one entry per endpoint), then the record keys no
// integration entry stands for; empty when no one is signed in.
Task<std::vector<DataSourceEntry>> listDataSources(AccountService& account, ServiceClient& api,
                                                   IdentityLookup& identity);
// The same for a workspace already looked up.
Task<std::vector<DataSourceEntry>> listDataSourcesOf(AccountService& account, ServiceClient& api,
                                                     WorkspaceRecord workspace);
// Up to 50 of the user's knowledge datasets; empty when no one is signed in. A failed lookup
// fails with its ApiError: a page that lists datasets tells it instead of showing none.
Task<std::vector<KnowledgeDataset>> listKnowledgeDatasets(AccountService& account, IdentityLookup& identity);
// The datasets of a workspace already looked up, leniently: a failed lookup lists none.
Task<std::vector<KnowledgeDataset>> listKnowledgeDatasetsOf(AccountService& account,
                                                            WorkspaceRecord workspace);

// The name for matching files with knowledge documents: without its last extension, runs of
// white space, underscores and hyphens as one space, trimmed, lower-cased.
std::string normaliseSourceName(std::string_view name);

template <typename Json>
void to_json(Json& json, const DataSourceEntry& entry) {
  json = Json{{"id", entry.id},
              {"name", entry.name},
              {"category", entry.category},
              {"format", entry.format},
              {"structured", entry.structured},
              {"status", entry.status},
              {"recordCount", entry.recordCount},
              {"aiFeedEnabled", entry.aiFeedEnabled},
              {"aiKnowledge", entry.aiKnowledge}};
  if (entry.integrationId) json["integrationId"] = *entry.integrationId;
  if (entry.endpointId) json["endpointId"] = *entry.endpointId;
  if (entry.dataType) json["dataType"] = *entry.dataType;
  if (entry.lastSyncedAt) json["lastSyncedAt"] = *entry.lastSyncedAt;
}

}  // namespace tavrel
