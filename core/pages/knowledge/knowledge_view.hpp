#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/services/data_source_listing.hpp"
#include "core/services/knowledge_documents.hpp"

namespace tavrel {

// Documents shown per page.
inline constexpr std::size_t kKnowledgePageSize = 10;

// What the Knowledge page holds.
struct KnowledgeState {
  std::vector<KnowledgeDataset> datasets;
  std::optional<std::size_t> selected;  // into `datasets`
  std::vector<KnowledgeDocument> documents;
  bool loading = true;
  bool documentsLoading = false;
  std::string search;
  std::size_t page = 1;
  std::string error;
  bool feedOn = true;
  bool feedSaving = false;
  std::string feedError;
  std::optional<std::string> deletingId;
};

// The documents whose name contains the trimmed search, letter case ignored.
std::vector<const KnowledgeDocument*> searchedDocuments(const KnowledgeState& state);
// The number of pages of `shown` documents: at least 1.
std::size_t pageCount(std::size_t shown);

struct KnowledgeViewContext {
  std::string_view locale;
  bool narrow = false;
  std::string portalSettingsUrl;  // the portal's /ai-settings page
};

// The "page.knowledge" slice.
json knowledgeView(const KnowledgeState& state, const KnowledgeViewContext& context);

}  // namespace tavrel
