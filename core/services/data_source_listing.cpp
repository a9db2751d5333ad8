/*
 * Builds the workspace's list of data sources by joining the configured integrations with counts
 * of stored records, and reads the user's knowledge datasets. The configuration and the counts are
 * fetched side by side; configured entries become rows first, then counted keys that no such row
 * stands for get rows of their own. The join rests on the key made of integration id, "::" and
 * endpoint id, which the counting and the row building must spell alike. JSON is read leniently: a
 * text field that is missing or of another type counts as empty, and fallbacks fill the gaps.
 */
#include "core/services/data_source_listing.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <boost/asio/experimental/awaitable_operators.hpp>

#include "core/base/white_space.hpp"
#include "core/services/appwrite_query.hpp"
#include "core/services/integrations_config.hpp"

namespace tavrel {
namespace {

constexpr const char* kDataRecords = "integration_data";
constexpr const char* kKnowledgeSettings = "llm_user_settings";
constexpr int kCountedRecords = 200;
constexpr int kKnowledgeDatasets = 50;
constexpr const char* kUntitled = "Untitled source";

template <typename Json>
std::string textOf(const Json& object, std::string_view name) {
  if (!object.is_object()) return {};
  const auto it = object.find(name);
  return it != object.end() && it->is_string() ? it->template get<std::string>() : std::string();
}

// True only for an explicit boolean false. A missing field or one of another type is not false, so
// flags read through this default to on. Unlike textOf it does not check that `object` is an
// object; the caller must have done so.
template <typename Json>
bool isFalse(const Json& object, std::string_view name) {
  const auto it = object.find(name);
  return it != object.end() && it->is_boolean() && !it->template get<bool>();
}

std::optional<std::string> nonEmpty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// The root locale keeps the result the same whatever the user's language: under Turkish rules "i"
// would not become a plain "I". ICU also handles letters beyond ASCII, which a bytewise toupper
// would not.
std::string upperCased(const std::string& text) {
  std::string upper;
  icu::UnicodeString::fromUTF8(text).toUpper(icu::Locale::getRoot()).toUTF8String(upper);
  return upper;
}

std::string firstNonEmpty(std::initializer_list<std::string> texts) {
  for (const auto& text : texts)
    if (!text.empty()) return text;
  return {};
}

// Returns null when the key was not counted. The pointer leads into `counts` and holds only while
// that vector is not changed.
const DataRecordCount* findCount(const DataRecordCounts& counts, const std::string& key) {
  const auto it =
      std::find_if(counts.begin(), counts.end(), [&](const DataRecordCount& c) { return c.key == key; });
  return it == counts.end() ? nullptr : &*it;
}

// An entry without endpoints: its records are those of the key without endpoint, or, when there
// are none (an imported file's records carry an endpoint id), those of every key of the integration.
std::size_t integrationRecordCount(const DataRecordCounts& counts, const std::string& integrationId) {
  // The separator belongs to the prefix so that integration "a" does not pick up the records of
  // "ab::x". With "a::x" at 3 and "a::y" at 2 and no "a::" key, the sum is 5.
  const auto prefix = integrationId + "::";
  if (const auto* own = findCount(counts, prefix); own && own->count > 0) return own->count;
  std::size_t sum = 0;
  for (const auto& count : counts)
    if (count.key.starts_with(prefix)) sum += count.count;
  return sum;
}

// Appends the rows of one configured integration: a single row when it has no endpoints, else one
// row per endpoint. `entry` must be a JSON object, since isFalse and the endpoint lookup search it
// directly.
void addIntegration(std::vector<DataSourceEntry>& sources, const IntegrationEntry& entry,
                    const DataRecordCounts& counts) {
  const auto integrationId = textOf(entry, "id");
  const auto type = textOf(entry, "type");
  const std::string category = type == "csv" || type == "excel" ? "file" : "connected";
  const bool aiFeed = !isFalse(entry, "ai_feed_enabled");
  const auto name = textOf(entry, "name");
  const auto endpoints = entry.find("endpoints");
  // An "endpoints" field that is missing, empty or not an array is treated alike: the integration
  // gets the single row. The check against end() has to come first, as the others dereference the
  // iterator.
  const bool hasEndpoints = endpoints != entry.end() && endpoints->is_array() && !endpoints->empty();
  if (!hasEndpoints) {
    // A disabled integration shows as disabled even when its last sync failed, because that case
    // is tested first. endpointId stays unset here, which listDataSourcesOf later compares as an
    // empty endpoint id.
    sources.push_back(DataSourceEntry{.id = "src:integration:" + integrationId,
                                      .name = firstNonEmpty({name, kUntitled}),
                                      .category = category,
                                      .format = upperCased(firstNonEmpty({type, "custom"})),
                                      .status = isFalse(entry, "enabled")                    ? "disabled"
                                                : textOf(entry, "lastSyncStatus") == "error" ? "error"
                                                                                             : "ready",
                                      .recordCount = integrationRecordCount(counts, integrationId),
                                      .aiFeedEnabled = aiFeed,
                                      .integrationId = integrationId,
                                      .lastSyncedAt = nonEmpty(textOf(entry, "lastSyncAt"))});
    return;
  }
  for (const auto& endpoint : *endpoints) {
    const auto endpointId = textOf(endpoint, "id");
    const auto dataType = textOf(endpoint, "dataType");
    // Null when none of the counted records belongs to this endpoint; the row then shows 0
    // records.
    const auto* count = findCount(counts, integrationId + "::" + endpointId);
    const auto lastSyncAt = textOf(endpoint, "lastSyncAt");
    // An error outranks an earlier successful sync, and an endpoint without a sync time is
    // pending. The time shown falls back to that of the newest counted record, so a pending
    // endpoint can still carry one.
    sources.push_back(
        DataSourceEntry{.id = "src:integration:" + integrationId + ":" + endpointId,
                        .name = firstNonEmpty({textOf(endpoint, "label"), name, kUntitled}),
                        .category = category,
                        .format = upperCased(firstNonEmpty({dataType, type, "custom"})),
                        .status = textOf(endpoint, "lastSyncStatus") == "error" ? "error"
                                  : !lastSyncAt.empty()                         ? "ready"
                                                                                : "pending",
                        .recordCount = count ? count->count : 0,
                        .aiFeedEnabled = aiFeed,
                        .integrationId = integrationId,
                        .endpointId = endpointId,
                        .dataType = nonEmpty(dataType),
                        .lastSyncedAt = nonEmpty(firstNonEmpty({lastSyncAt, count ? count->syncedAt : ""}))});
  }
}

// Up to 50 of the workspace user's knowledge datasets; fails with the lookup's ApiError.
Task<std::vector<KnowledgeDataset>> readKnowledgeDatasets(AccountService& account,
                                                          WorkspaceRecord workspace) {
  std::vector<std::string> queries{appwrite_query::equal("userId", workspace.userId),
                                   appwrite_query::limit(kKnowledgeDatasets)};
  auto list = co_await account.listDocuments(kKnowledgeSettings, std::move(queries));
  std::vector<KnowledgeDataset> datasets;
  if (!list.is_object()) co_return datasets;
  // A document without a datasetId is skipped, as there is nothing to refer to; one without a name
  // is shown under its datasetId.
  for (const auto& document : list["documents"]) {
    auto datasetId = textOf(document, "datasetId");
    if (datasetId.empty()) continue;
    datasets.push_back(KnowledgeDataset{.id = textOf(document, "$id"),
                                        .name = firstNonEmpty({textOf(document, "name"), datasetId}),
                                        .datasetId = datasetId});
  }
  co_return datasets;
}

}  // namespace

// Tallies the newest records by key in one pass over the answer. For records with the keys "a::x",
// "b::", "a::x" the result is "a::x" with 2, then "b::" with 1.
Task<DataRecordCounts> countDataRecords(AccountService& account, WorkspaceRecord workspace) {
  DataRecordCounts counts;
  if (workspace.organisationId.empty()) co_return counts;
  json list;
  try {
    std::vector<std::string> queries{appwrite_query::equal("organisation_id", workspace.organisationId),
                                     appwrite_query::limit(kCountedRecords),
                                     appwrite_query::orderDesc("$createdAt")};
    list = co_await account.listDocuments(kDataRecords, std::move(queries));
  } catch (const ApiError&) {
    // the counts only enrich the list
  }
  // After a failed call `list` is still null, so this check also turns the failure into empty
  // counts.
  if (!list.is_object()) co_return counts;
  for (const auto& document : list["documents"]) {
    const auto integrationId = textOf(document, "integration_id");
    const auto endpointId = textOf(document, "endpoint_id");
    // A record without an endpoint id gets a key ending in "::", the one integrationRecordCount
    // looks up first.
    const auto key = integrationId + "::" + endpointId;
    auto it =
        std::find_if(counts.begin(), counts.end(), [&](const DataRecordCount& c) { return c.key == key; });
    // The records arrive newest first, so the one that creates a key is its newest and supplies
    // syncedAt; later ones only raise the count. Changing the query's order would make syncedAt
    // wrong.
    if (it == counts.end()) {
      const auto syncedAt = firstNonEmpty({textOf(document, "synced_at"), textOf(document, "$createdAt")});
      // The insertion may move the vector's storage, so `it` is taken anew from its result. The
      // count starts at 0 because the increment below also covers this first record.
      it = counts.insert(counts.end(), DataRecordCount{key, integrationId, endpointId, 0, syncedAt});
    }
    ++it->count;
  }
  co_return counts;
}

Task<std::vector<DataSourceEntry>> listDataSources(AccountService& account, ServiceClient& api,
                                                   IdentityLookup& identity) {
  auto workspace = co_await identity.lookupWorkspace();
  if (!workspace) co_return std::vector<DataSourceEntry>{};
  co_return co_await listDataSourcesOf(account, api, std::move(*workspace));
}

Task<std::vector<DataSourceEntry>> listDataSourcesOf(AccountService& account, ServiceClient& api,
                                                     WorkspaceRecord workspace) {
  using namespace asio::experimental::awaitable_operators;
  // Both reads run concurrently and the operator waits for the two of them. If one throws, the
  // other is cancelled and the whole listing fails; countDataRecords catches ApiError itself, so a
  // failed count does not cost the user the configured integrations.
  auto [entries, counts] =
      co_await (readIntegrationsConfig(api, workspace) && countDataRecords(account, workspace));

  std::vector<DataSourceEntry> sources;
  for (const auto& entry : entries)
    if (entry.is_object()) addIntegration(sources, entry, counts);
  // Marks where the configured rows end. It is kept as an index because the push_back below may
  // reallocate `sources` and invalidate iterators. Rows added after it need no search, since each
  // key occurs once in `counts`.
  const auto integrationEntries = sources.size();
  for (const auto& count : counts) {
    // Records that name no integration cannot be attributed and get no row.
    if (count.integrationId.empty()) continue;
    // An unset endpoint id compares as empty, so a row without endpoints stands for the key "a::"
    // but not for "a::x".
    const bool listed =
        std::any_of(sources.begin(), sources.begin() + static_cast<std::ptrdiff_t>(integrationEntries),
                    [&](const DataSourceEntry& source) {
                      return source.integrationId == count.integrationId &&
                             source.endpointId.value_or("") == count.endpointId;
                    });
    if (listed) continue;
    sources.push_back(DataSourceEntry{.id = "src:dataset:" + count.key,
                                      .name = firstNonEmpty({count.endpointId, count.integrationId}),
                                      .category = "dataset",
                                      .format = "DATASET",
                                      .status = "ready",
                                      .recordCount = count.count,
                                      .integrationId = count.integrationId,
                                      .endpointId = count.endpointId,
                                      .lastSyncedAt = nonEmpty(count.syncedAt)});
  }
  co_return sources;
}

Task<std::vector<KnowledgeDataset>> listKnowledgeDatasets(AccountService& account, IdentityLookup& identity) {
  auto workspace = co_await identity.lookupWorkspace();
  if (!workspace) co_return std::vector<KnowledgeDataset>{};
  co_return co_await readKnowledgeDatasets(account, *workspace);
}

Task<std::vector<KnowledgeDataset>> listKnowledgeDatasetsOf(AccountService& account,
                                                            WorkspaceRecord workspace) {
  // The failure is caught here and not in readKnowledgeDatasets, because listKnowledgeDatasets
  // shares that function and has to let the ApiError through.
  try {
    co_return co_await readKnowledgeDatasets(account, std::move(workspace));
  } catch (const ApiError& e) {
    logFailedLookup("knowledge datasets lookup", e);  // the list shows none
  }
  co_return std::vector<KnowledgeDataset>{};
}

// "Q3_Report--final.PDF" becomes "q3 report final": the extension goes first, then runs are
// joined, the ends trimmed and the letters lowered. Both sides of a comparison have to pass
// through here to match.
std::string normaliseSourceName(std::string_view name) {
  // A dot at the very end starts no extension, so "notes." keeps it. Only the last extension goes:
  // "a.tar.gz" becomes "a.tar".
  if (const auto dot = name.rfind('.'); dot != std::string_view::npos && dot + 1 < name.size())
    name = name.substr(0, dot);
  std::string spaced;
  bool inRun = false;
  for (std::size_t at = 0; at < name.size();) {
    // White space can take several bytes in UTF-8, so the helper gives its length, with 0 meaning
    // none at this position. Underscore and hyphen are one byte each.
    std::size_t length = whiteSpaceLengthAt(name, at);
    if (length == 0 && (name[at] == '_' || name[at] == '-')) length = 1;
    if (length > 0) {
      // Only the first separator of a run writes a space, so mixed runs such as "_ -" also end up
      // as one.
      if (!inRun) spaced += ' ';
      inRun = true;
      at += length;
      continue;
    }
    inRun = false;
    spaced += name[at++];
  }
  const auto first = spaced.find_first_not_of(' ');
  // A name of nothing but separators ends here; going on would call substr with npos, which
  // throws.
  if (first == std::string::npos) return {};
  spaced = spaced.substr(first, spaced.find_last_not_of(' ') - first + 1);
  std::string lower;
  icu::UnicodeString::fromUTF8(spaced).toLower(icu::Locale::getRoot()).toUTF8String(lower);
  return lower;
}

}  // namespace tavrel
