#pragma once
// The knowledge service's documents, per knowledge dataset: their name, media type and size
// (the bytes are not kept). A user reaches only the datasets named in their own
// `llm_user_settings` documents. Kept apart from the Appwrite database, which cannot reach them.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "sandbox/sandbox_services.hpp"

namespace tavrel::sandbox {

inline constexpr std::string_view kKnowledgeSettings = "llm_user_settings";

// The dataset ids of the user's `llm_user_settings` documents (`datasetId`, else `dataset_id`).
std::vector<std::string> knowledgeDatasetsOf(const SandboxServices& services, const std::string& userId);

StoredDocument addKnowledgeDocument(const SandboxServices& services, const std::string& datasetId,
                                    const std::string& userId, const std::string& name,
                                    const std::string& mimeType, std::size_t size);
// Newest first.
std::vector<StoredDocument> knowledgeDocuments(const SandboxServices& services, const std::string& datasetId);
bool removeKnowledgeDocument(const SandboxServices& services, const std::string& datasetId,
                             const std::string& documentId);

// A document as the knowledge service describes it: id, name, data source, size, indexing status.
Json knowledgeDocumentModel(const StoredDocument& document);

}  // namespace tavrel::sandbox
