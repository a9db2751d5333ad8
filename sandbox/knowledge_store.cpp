/*
 * Keeps a record for each knowledge document in the shared document store, using a database id of
 * its own and the dataset id as the collection. Which datasets belong to a user is read elsewhere,
 * from the settings collection of the configured database. Adding, listing and removing take a
 * dataset id as given and do not compare it with the user's own, so a caller has to resolve that
 * first with the dataset lookup.
 */
#include "sandbox/knowledge_store.hpp"

#include <algorithm>

#include "sandbox/appwrite_ids.hpp"

namespace tavrel::sandbox {
namespace {

constexpr std::string_view kKnowledgeDatabase = "knowledge_service";

// A missing field and one that is not text both come back as an empty string, so callers treat
// empty as absent.
std::string textOf(const Json& data, const char* name) {
  const auto it = data.find(name);
  return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::vector<std::string> knowledgeDatasetsOf(const SandboxServices& services, const std::string& userId) {
  std::vector<std::string> datasets;
  for (const auto& settings : services.documents.list(services.options.databaseId, kKnowledgeSettings)) {
    // Either spelling of the user field is enough to match; a document is skipped only when both
    // differ from the user.
    if (textOf(settings.data, "userId") != userId && textOf(settings.data, "user_id") != userId) continue;
    auto dataset = textOf(settings.data, "datasetId");
    // The second spelling is a fallback, so a document that has both contributes one id, that of
    // `datasetId`. Repeated ids in different documents are kept.
    if (dataset.empty()) dataset = textOf(settings.data, "dataset_id");
    if (!dataset.empty()) datasets.push_back(std::move(dataset));
  }
  return datasets;
}

StoredDocument addKnowledgeDocument(const SandboxServices& services, const std::string& datasetId,
                                    const std::string& userId, const std::string& name,
                                    const std::string& mimeType, std::size_t size) {
  // The braces fill database, collection and document id, in that order.
  StoredDocument document{std::string(kKnowledgeDatabase), datasetId, uniqueId(services.clock)};
  document.data = Json{{"name", name},
                       {"mime_type", mimeType},
                       {"size", size},
                       {"indexing_status", "completed"},
                       {"uploaded_by", userId}};
  document.createdBy = userId;
  document.createdMs = document.updatedMs = services.clock.nowMs();
  services.documents.insert(document);
  return document;
}

std::vector<StoredDocument> knowledgeDocuments(const SandboxServices& services,
                                               const std::string& datasetId) {
  auto documents = services.documents.list(kKnowledgeDatabase, datasetId);
  // Newest first depends on the store listing in insertion order; the times themselves are not
  // compared.
  std::reverse(documents.begin(), documents.end());
  return documents;
}

bool removeKnowledgeDocument(const SandboxServices& services, const std::string& datasetId,
                             const std::string& documentId) {
  return services.documents.remove(kKnowledgeDatabase, datasetId, documentId);
}

// Milliseconds are cut to whole seconds, so 1700000000999 is reported as 1700000000. A missing
// size becomes 0.
Json knowledgeDocumentModel(const StoredDocument& document) {
  return Json{{"id", document.id},
              {"name", textOf(document.data, "name")},
              {"data_source_type", "upload_file"},
              {"mime_type", textOf(document.data, "mime_type")},
              {"size", document.data.value("size", Json(0))},
              {"indexing_status", textOf(document.data, "indexing_status")},
              {"created_at", document.createdMs / 1000}};
}

}  // namespace tavrel::sandbox
