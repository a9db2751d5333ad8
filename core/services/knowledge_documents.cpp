/*
 * Lists and deletes the documents of a knowledge dataset by posting to one endpoint, where the
 * "action" member of the body selects the operation.
 */
#include "core/services/knowledge_documents.hpp"

namespace tavrel {

Task<std::vector<KnowledgeDocument>> listKnowledgeDocuments(ServiceClient& api, std::string datasetId) {
  json body{{"action", "listDocuments"},
            {"datasetId", std::move(datasetId)},
            {"maxDocuments", kMaxKnowledgeDocuments}};
  const auto answer = co_await api.apiPost("/agent/knowledge", std::move(body));
  std::vector<KnowledgeDocument> documents;
  const auto data = answer.is_object() ? answer.find("data") : answer.end();
  // An answer of another shape counts as an empty list, so callers cannot tell it from a dataset
  // without documents; only a failed call throws.
  if (!answer.is_object() || data == answer.end() || !data->is_array()) co_return documents;
  for (const auto& item : *data) {
    if (!item.is_object()) continue;
    // An item without an id or name is still listed, with an empty string in its place.
    KnowledgeDocument document{.id = stringField(item, "id").value_or(""),
                               .name = stringField(item, "name").value_or(""),
                               .indexingStatus = stringField(item, "indexing_status")};
    // Only a JSON number is taken: 12 gives 12.0, while "12" leaves the count unset.
    if (const auto words = item.find("word_count"); words != item.end() && words->is_number())
      document.wordCount = words->get<double>();
    documents.push_back(std::move(document));
  }
  co_return documents;
}

Task<void> deleteKnowledgeDocument(ServiceClient& api, std::string datasetId, std::string documentId) {
  json body{{"action", "deleteDocument"},
            {"datasetId", std::move(datasetId)},
            {"documentId", std::move(documentId)}};
  co_await api.apiPost("/agent/knowledge", std::move(body));
}

}  // namespace tavrel
