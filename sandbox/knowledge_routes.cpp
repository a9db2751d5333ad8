/*
 * Handles uploading, listing and deleting knowledge documents through one route, with the action
 * named in the body. knowledge first makes sure that the dataset is one of the caller's, then
 * passes the request to the handler for that action. The handlers rely on this check and do not
 * repeat it, so a new action belongs after it. An AppwriteError thrown on the way becomes a 400
 * answer.
 */
#include "sandbox/knowledge_routes.hpp"

#include <algorithm>

#include "core/platform/base64.hpp"
#include "sandbox/api_gate.hpp"
#include "sandbox/appwrite_error.hpp"
#include "sandbox/knowledge_store.hpp"
#include "sandbox/request_fields.hpp"

namespace tavrel::sandbox {
namespace {

// Serves both as the default page size and as the upper bound for maxDocuments.
constexpr std::int64_t kMaxListed = 100;

Response badRequest(const std::string& error) {
  return apiError(http::status::bad_request, error, "invalid_body");
}

Response uploadDocument(const SandboxServices& services, const Json& body, const std::string& datasetId,
                        const Caller& caller) {
  const auto fileName = optionalTextParam(body, "fileName").value_or("");
  if (fileName.empty()) return badRequest("fileName is required");
  // The decoded bytes serve to validate the upload and to measure it; only their count is passed
  // on to the knowledge store.
  const auto bytes = base64Decode(optionalTextParam(body, "base64").value_or(""));
  if (!bytes) return badRequest("base64 must hold the file's bytes in Base64");
  auto mimeType = optionalTextParam(body, "mimeType").value_or("");
  // A missing and an empty mimeType are treated alike and get the generic binary type.
  if (mimeType.empty()) mimeType = "application/octet-stream";
  const auto document =
      addKnowledgeDocument(services, datasetId, caller.userId, fileName, mimeType, bytes->size());
  // The document's own id doubles as the batch id, so each upload is a batch of one.
  return Response::json(http::status::ok,
                        Json{{"document", knowledgeDocumentModel(document)}, {"batch", document.id}});
}

Response listDocuments(const SandboxServices& services, const Json& body, const std::string& datasetId) {
  std::int64_t limit = kMaxListed;
  // An explicit null counts as not given and keeps the default.
  if (const auto it = body.find("maxDocuments"); it != body.end() && !it->is_null()) {
    if (!it->is_number_integer()) return badRequest("maxDocuments must be a whole number");
    // Whole numbers out of range are moved to the nearest bound, so 0 gives 1 and 500 gives 100,
    // while 2.5 or "10" was refused above.
    limit = std::clamp<std::int64_t>(it->get<std::int64_t>(), 1, kMaxListed);
  }
  const auto documents = knowledgeDocuments(services, datasetId);
  Json data = Json::array();
  for (const auto& document : documents) {
    if (static_cast<std::int64_t>(data.size()) == limit) break;
    data.push_back(knowledgeDocumentModel(document));
  }
  // Worked out before data is moved into the answer, since its size cannot be relied on
  // afterwards. With 120 documents and a limit of 100, the answer has 100 entries, total 120 and
  // has_more true.
  const bool more = documents.size() > data.size();
  return Response::json(http::status::ok,
                        Json{{"data", std::move(data)}, {"total", documents.size()}, {"has_more", more}});
}

Response deleteDocument(const SandboxServices& services, const Json& body, const std::string& datasetId) {
  const auto documentId = optionalTextParam(body, "documentId").value_or("");
  if (documentId.empty()) return badRequest("documentId is required");
  // The dataset id goes along with the document id because only the dataset has been checked
  // against the caller.
  if (!removeKnowledgeDocument(services, datasetId, documentId))
    return apiError(http::status::not_found, "Document not found", "document_not_found");
  return Response::json(http::status::ok, Json{{"result", "success"}});
}

Response knowledge(const SandboxServices& services, const Request& request, const Caller& caller) {
  const auto body = parseBody(request.body());
  if (!body.is_object()) return badRequest("The body must be a JSON object");
  try {
    const auto action = optionalTextParam(body, "action").value_or("");
    const auto datasetId = optionalTextParam(body, "datasetId").value_or("");
    // The dataset is checked before the action is looked at, so an unknown action on a dataset
    // that is not the caller's gives 404, not 400.
    const auto datasets = knowledgeDatasetsOf(services, caller.userId);
    // Another user's dataset does not exist for the caller.
    if (datasetId.empty() || std::find(datasets.begin(), datasets.end(), datasetId) == datasets.end())
      return apiError(http::status::not_found, "Knowledge dataset not found", "dataset_not_found");
    if (action == "uploadDocument") return uploadDocument(services, body, datasetId, caller);
    if (action == "listDocuments") return listDocuments(services, body, datasetId);
    if (action == "deleteDocument") return deleteDocument(services, body, datasetId);
    return badRequest("Unknown action");
  } catch (const AppwriteError& e) {
    // The try block spans the handlers too, so an AppwriteError raised while they read their own
    // fields is answered here as well.
    return badRequest(e.what());
  }
}

}  // namespace

void addKnowledgeRoutes(Router& router, const SandboxServices& services) {
  router.add(http::verb::post, "/api/agent/knowledge",
             apiRoute(services, [&services](Request& request, const Caller& caller) {
               return knowledge(services, request, caller);
             }));
}

}  // namespace tavrel::sandbox
