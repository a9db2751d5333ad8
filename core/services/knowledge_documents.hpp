#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/services/service_client.hpp"

namespace tavrel {

// A document of a knowledge dataset, as the Tavrel API lists it.
struct KnowledgeDocument {
  std::string id;
  std::string name;
  std::optional<std::string> indexingStatus;  // `indexing_status`
  std::optional<double> wordCount;            // `word_count`
};

// The most documents a listing asks for.
inline constexpr int kMaxKnowledgeDocuments = 100;

// Up to 100 documents of the dataset; fails with the ApiError.
Task<std::vector<KnowledgeDocument>> listKnowledgeDocuments(ServiceClient& api, std::string datasetId);
// Fails with the ApiError.
Task<void> deleteKnowledgeDocument(ServiceClient& api, std::string datasetId, std::string documentId);

}  // namespace tavrel
