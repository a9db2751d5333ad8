#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/tabular/profile/file_profile.hpp"

namespace tavrel {

// A file an import took in, kept by the chat for the rest of the conversation. The profile
// part holds what the import and the profile know (no headers for a document).
struct ImportedDataset {
  tabular::FileProfile profile;
  std::optional<std::string> integrationId;  // imported for Analytics
  std::optional<std::size_t> storedRows;     // rows stored as data records
  bool aiFeed = false;
  bool knowledge = false;  // the AI Knowledge upload succeeded
  std::optional<std::string> knowledgeError;
};

// The context that announces imported datasets to the agent: one block per dataset, joined by
// a blank line; a document gets one line, a dataset its summary in the imported wording.
std::string buildImportedContext(const std::vector<ImportedDataset>& datasets,
                                 std::string_view locale = "en-US");

template <typename Json>
void to_json(Json& json, const ImportedDataset& dataset) {
  json = dataset.profile;
  if (dataset.integrationId) json["integrationId"] = *dataset.integrationId;
  if (dataset.storedRows) json["storedRows"] = *dataset.storedRows;
  json["aiFeed"] = dataset.aiFeed;
  json["knowledge"] = dataset.knowledge;
  if (dataset.knowledgeError) json["knowledgeError"] = *dataset.knowledgeError;
}

}  // namespace tavrel
