#include "core/chat/import/knowledge_upload.hpp"

#include <stdexcept>

#include "core/platform/base64.hpp"
#include "core/services/appwrite_query.hpp"

namespace tavrel {
namespace {

constexpr const char* kKnowledgeSettings = "llm_user_settings";

// The first present, non-empty text among the fields.
std::string firstText(const json& document, std::initializer_list<std::string_view> names) {
  for (auto name : names)
    if (auto text = stringField(document, name); text && !text->empty()) return *text;
  return {};
}

// The user's knowledge dataset id, "" when there is none; fails with the service's ApiError when
// it could not be looked up, which says nothing about whether one exists.
Task<std::string> knowledgeDatasetOf(AccountService& account, std::string userId) {
  std::vector<std::string> queries{appwrite_query::equal("userId", userId), appwrite_query::limit(1)};
  auto list = co_await account.listDocuments(kKnowledgeSettings, std::move(queries));
  const auto& documents = list["documents"];
  if (!documents.empty()) co_return firstText(documents.front(), {"datasetId", "dataset_id"});
  co_return std::string();
}

// The id the upload answered with: its document's `id`, else its own, as text.
std::string documentIdOf(const json& answer) {
  const auto text = [](const json* value) -> std::string {
    if (!value) return {};
    if (value->is_string()) return value->get<std::string>();
    if (value->is_number()) return value->dump();
    return {};
  };
  if (answer.is_object()) {
    if (const auto document = answer.find("document"); document != answer.end())
      if (auto id = text(firstPresent(*document, {"id"})); !id.empty()) return id;
  }
  return text(firstPresent(answer, {"id"}));
}

}  // namespace

void readFileAsBase64(const StagedFile& file, std::string& out) {
  appendBase64(out, file.bytes());
}

Task<KnowledgeUpload> uploadFileToKnowledge(ImportServices services, StagedFile file) {
  const auto account = co_await services.identity.lookupWorkspace();
  if (!account) throw std::runtime_error("You need to be signed in to upload knowledge.");
  if (account->membershipError) throw *account->membershipError;
  if (account->organisationId.empty())
    throw std::runtime_error("Your workspace is not ready yet. Finish onboarding first.");
  const auto datasetId = co_await knowledgeDatasetOf(services.account, account->userId);
  if (datasetId.empty())
    throw std::runtime_error(
        "No knowledge dataset is configured for this account. Set one up in the portal AI settings first.");

  // The Base64 text is the body's bulk: it is encoded straight into the body, never copied through
  // a JSON value (it needs no escaping), and the body is shared, not copied, on its way out.
  const ordered_json head{{"action", "uploadDocument"},
                          {"datasetId", datasetId},
                          {"fileName", file.name},
                          {"mimeType", file.mimeType.empty() ? "application/octet-stream" : file.mimeType}};
  const std::string fields = toJsonText(head);
  const std::string_view opening = ",\"base64\":\"", closing = "\"}";
  std::string body;
  body.reserve(fields.size() + opening.size() + (file.size() + 2) / 3 * 4 + closing.size());
  body.append(fields, 0, fields.size() - 1).append(opening);
  readFileAsBase64(file, body);
  body.append(closing);
  RequestOptions options{.method = "POST", .body = requestBody(std::move(body))};
  const auto answer = co_await services.api.apiRequest("/agent/knowledge", std::move(options));
  auto documentId = documentIdOf(answer);
  if (documentId.empty()) throw std::runtime_error("Dify accepted the upload but returned no document id.");
  co_return KnowledgeUpload{
      .documentId = std::move(documentId), .datasetId = datasetId, .sourceName = file.name};
}

}  // namespace tavrel
