#include "sandbox/document_routes.hpp"

#include "sandbox/appwrite_error.hpp"
#include "sandbox/appwrite_gate.hpp"
#include "sandbox/appwrite_ids.hpp"
#include "sandbox/appwrite_models.hpp"
#include "sandbox/document_access.hpp"
#include "sandbox/document_query.hpp"
#include "sandbox/request_fields.hpp"

namespace tavrel::sandbox {
namespace {

constexpr std::string_view kBase = "/v1/databases/{databaseId}/collections/{collectionId}/documents";

// The collection a request addresses, once the caller and the ids are known to be acceptable.
struct Target {
  std::string databaseId;
  std::string collectionId;
  const Caller& caller;
};

Target targetOf(const SandboxServices& services, const Request& request,
                const std::optional<Caller>& caller) {
  const auto& databaseId = request.param("databaseId");
  if (databaseId != services.options.databaseId)
    throw AppwriteError(404, "database_not_found", "Database not found");
  const auto& collectionId = request.param("collectionId");
  if (!isValidId(collectionId))
    throw AppwriteError(404, "collection_not_found", "Collection with the requested ID could not be found.");
  if (!caller) throw userUnauthorized();
  return Target{databaseId, collectionId, *caller};
}

AppwriteError documentNotFound() {
  return AppwriteError(404, "document_not_found", "Document with the requested ID could not be found.");
}

// The fields of a request's "data": system fields ($…) are the server's own and are dropped.
Json fieldsOf(const Json& body, bool required) {
  const auto it = body.find("data");
  if (it == body.end() || it->is_null()) {
    if (required) throw missingParam("data");
    return Json::object();
  }
  if (!it->is_object()) throw invalidArgument("Invalid `data` param: Value must be a valid JSON object");
  Json fields = Json::object();
  for (const auto& [name, value] : it->items())
    if (!name.starts_with('$')) fields[name] = value;
  return fields;
}

std::optional<Json> permissionsOf(const Json& body) {
  const auto it = body.find("permissions");
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (!it->is_array() || !std::all_of(it->begin(), it->end(), [](const Json& p) { return p.is_string(); }))
    throw invalidArgument("Invalid `permissions` param: Value must be an array of permission strings");
  return *it;
}

std::vector<std::string> queriesOf(const Request& request) {
  std::vector<std::string> queries;
  for (const auto& [name, value] : request.queryParams())
    if (name == "queries" || name.starts_with("queries[")) queries.push_back(value);
  return queries;
}

Response listDocuments(const SandboxServices& services, const Request& request, const Target& target) {
  const auto query = parseDocumentQueries(queriesOf(request));
  const DocumentAccess access(services.documents, target.databaseId, target.caller.userId);
  std::vector<Json> visible;
  for (const auto& document : services.documents.list(target.databaseId, target.collectionId))
    if (access.canRead(document)) visible.push_back(documentModel(document));
  std::size_t total = 0;
  auto page = applyDocumentQuery(query, std::move(visible), total);
  return Response::json(http::status::ok, Json{{"total", total}, {"documents", std::move(page)}});
}

AppwriteError rateLimitExceeded() {
  return AppwriteError(
      429, "general_rate_limit_exceeded",
      "Rate limit for the current endpoint has been exceeded. Please try again after some time.");
}

Response createDocument(const SandboxServices& services, const Request& request, const Target& target) {
  if (services.rateLimits.refuses(target.collectionId)) throw rateLimitExceeded();
  const auto body = appwriteBody(request);
  const auto requestedId = textParam(body, "documentId");
  StoredDocument document{target.databaseId, target.collectionId,
                          resolveId(requestedId, "documentId", services.clock)};
  document.data = fieldsOf(body, true);
  document.permissions = permissionsOf(body).value_or(ownerPermissions(target.caller.userId));
  document.createdBy = target.caller.userId;
  document.createdMs = document.updatedMs = services.clock.nowMs();
  const DocumentAccess access(services.documents, target.databaseId, target.caller.userId);
  if (!access.canWrite(document)) throw userUnauthorized();
  if (!services.documents.insert(document))
    throw AppwriteError(409, "document_already_exists",
                        "Document with the requested ID already exists. Try again with a different ID or use "
                        "ID.unique() to generate a unique ID.");
  return Response::json(http::status::created, documentModel(document));
}

// The document when the caller may see it; otherwise it does not exist for them.
StoredDocument readable(const SandboxServices& services, const Request& request, const Target& target,
                        const DocumentAccess& access) {
  auto document = services.documents.get(target.databaseId, target.collectionId, request.param("documentId"));
  if (!document || !access.canRead(*document)) throw documentNotFound();
  return *document;
}

Response updateDocument(const SandboxServices& services, const Request& request, const Target& target) {
  const auto body = appwriteBody(request);
  const DocumentAccess access(services.documents, target.databaseId, target.caller.userId);
  const auto existing = readable(services, request, target, access);
  auto updated = existing;
  const auto changes = fieldsOf(body, false);
  for (const auto& [name, value] : changes.items()) updated.data[name] = value;
  if (auto permissions = permissionsOf(body)) updated.permissions = std::move(*permissions);
  updated.updatedMs = services.clock.nowMs();
  if (!access.canWrite(existing) || !access.canWrite(updated)) throw userUnauthorized();
  services.documents.update(updated);
  return Response::json(http::status::ok, documentModel(updated));
}

Response deleteDocument(const SandboxServices& services, const Request& request, const Target& target) {
  const DocumentAccess access(services.documents, target.databaseId, target.caller.userId);
  const auto existing = readable(services, request, target, access);
  if (!access.canWrite(existing)) throw userUnauthorized();
  services.documents.remove(existing.databaseId, existing.collectionId, existing.id);
  return Response::empty(http::status::no_content);
}

}  // namespace

void addDocumentRoutes(Router& router, const SandboxServices& services) {
  using Action = Response (*)(const SandboxServices&, const Request&, const Target&);
  const auto route = [&](http::verb method, const std::string& path, Action action) {
    router.add(
        method, path,
        appwriteRoute(services, [&services, action](Request& request, const std::optional<Caller>& caller) {
          return action(services, request, targetOf(services, request, caller));
        }));
  };
  const std::string base(kBase);
  route(http::verb::get, base, listDocuments);
  route(http::verb::post, base, createDocument);
  route(http::verb::get, base + "/{documentId}",
        [](const SandboxServices& services, const Request& request, const Target& target) {
          const DocumentAccess access(services.documents, target.databaseId, target.caller.userId);
          return Response::json(http::status::ok, documentModel(readable(services, request, target, access)));
        });
  route(http::verb::patch, base + "/{documentId}", updateDocument);
  route(http::verb::delete_, base + "/{documentId}", deleteDocument);
}

}  // namespace tavrel::sandbox
