/*
 * Serves listing, creating, reading, updating and deleting documents over HTTP. addDocumentRoutes
 * registers the handlers; for each request targetOf resolves database, collection and caller into
 * a Target, which the handler receives. Writes first go through countWrite, then ask the Target's
 * DocumentAccess before they change the store. Refusals leave as thrown AppwriteErrors, so a
 * handler returns only on success. Documents the caller may not read are treated as absent.
 */
#include "sandbox/document_routes.hpp"

#include "sandbox/abuse_limits.hpp"
#include "sandbox/appwrite_error.hpp"
#include "sandbox/appwrite_gate.hpp"
#include "sandbox/appwrite_ids.hpp"
#include "sandbox/appwrite_models.hpp"
#include "sandbox/collection_schema.hpp"
#include "sandbox/document_access.hpp"
#include "sandbox/document_query.hpp"
#include "sandbox/request_fields.hpp"

namespace tavrel::sandbox {
namespace {

constexpr std::string_view kBase = "/v1/databases/{databaseId}/collections/{collectionId}/documents";

// The collection a request addresses, once the caller and the ids are known to be acceptable.
struct Target {
  std::string databaseId;
  // Both references point outside the Target: the collection into the shipped schema, the caller
  // into the optional passed to targetOf. A Target must therefore not be kept beyond its request.
  const CollectionSchema& collection;
  const Caller& caller;
  DocumentAccess access;
};

Target targetOf(const SandboxServices& services, const Request& request,
                const std::optional<Caller>& caller) {
  // The order decides the error: an unknown database or collection gives 404 even without a
  // caller, and 401 comes only once both are known.
  const auto& databaseId = request.param("databaseId");
  if (databaseId != services.options.databaseId)
    throw AppwriteError(404, "database_not_found", "Database not found");
  const auto* collection = ProjectSchema::shipped().collection(request.param("collectionId"));
  if (!collection)
    throw AppwriteError(404, "collection_not_found", "Collection with the requested ID could not be found.");
  if (!caller) throw userUnauthorized();
  return Target{databaseId, *collection, *caller,
                DocumentAccess(services.documents, *collection, databaseId, caller->userId)};
}

AppwriteError documentNotFound() {
  return AppwriteError(404, "document_not_found", "Document with the requested ID could not be found.");
}

// The fields of a request's "data": system fields ($…) are the server's own and are dropped.
Json fieldsOf(const Json& body) {
  const auto it = body.find("data");
  // Missing data is an empty object here because an update may carry permissions alone;
  // createDocument refuses that case before calling.
  if (it == body.end() || it->is_null()) return Json::object();
  if (!it->is_object()) throw invalidArgument("Invalid `data` param: Value must be a valid JSON object");
  Json fields = Json::object();
  for (const auto& [name, value] : it->items())
    if (!name.starts_with('$')) fields[name] = value;
  return fields;
}

// Absent or null permissions give nullopt: the default on create, no change on update. An empty
// array is different, as it stores a document without permissions of its own. The string check
// lets checkGrantable take each entry as text.
std::optional<Json> permissionsOf(const Json& body) {
  const auto it = body.find("permissions");
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (!it->is_array() || !std::all_of(it->begin(), it->end(), [](const Json& p) { return p.is_string(); }))
    throw invalidArgument("Invalid `permissions` param: Value must be an array of permission strings");
  return *it;
}

std::vector<std::string> queriesOf(const Request& request) {
  std::vector<std::string> queries;
  // Takes queries, queries[] and queries[0] alike, in the order queryParams gives them, which sets
  // the precedence of several order queries.
  for (const auto& [name, value] : request.queryParams())
    if (name == "queries" || name.starts_with("queries[")) queries.push_back(value);
  return queries;
}

Response listDocuments(const SandboxServices& services, const Request& request, const Target& target) {
  const auto query = parseDocumentQueries(queriesOf(request));
  checkQueryAttributes(target.collection, query);
  std::vector<Json> visible;
  // Unreadable documents go before the query runs, so total and offset count only what the caller
  // can see and hidden ones do not leave a page short.
  for (const auto& document : services.documents.list(target.databaseId, target.collection.id))
    if (target.access.canRead(document)) visible.push_back(documentModel(document));
  std::size_t total = 0;
  auto page = applyDocumentQuery(query, std::move(visible), total);
  return Response::json(http::status::ok, Json{{"total", total}, {"documents", std::move(page)}});
}

// Counts one write of the caller under Appwrite's limit for the route (shared by all
// collections); the response carries the limit's headers.
std::vector<std::pair<std::string, std::string>> countWrite(const SandboxServices& services,
                                                            const Request& request, const Target& target,
                                                            AbuseRule rule) {
  // The key holds the method and the user but no collection, so creates and updates are counted
  // apart although they share kWriteRule.
  auto outcome = services.abuseLimits.hit(
      "documents," + std::string(request.methodName()) + ",userId:" + target.caller.userId, rule);
  if (outcome.refused || services.rateLimits.refuses(target.collection.id)) {
    auto error = rateLimitExceeded();
    error.headers = std::move(outcome.headers);
    throw error;
  }
  return std::move(outcome.headers);
}

constexpr AbuseRule kWriteRule{120, 60};
constexpr AbuseRule kDeleteRule{60, 60};

Response withHeaders(Response response, std::vector<std::pair<std::string, std::string>> headers) {
  response.headers.insert(response.headers.end(), headers.begin(), headers.end());
  return response;
}

Response createDocument(const SandboxServices& services, const Request& request, const Target& target) {
  // Counted before the body is read, so a request that fails validation uses up the limit too.
  auto limitHeaders = countWrite(services, request, target, kWriteRule);
  const auto body = appwriteBody(request);
  const auto requestedId = textParam(body, "documentId");
  StoredDocument document{target.databaseId, target.collection.id,
                          resolveId(requestedId, "documentId", services.clock)};
  const auto data = body.find("data");
  if (data == body.end() || data->is_null()) throw missingParam("data");
  // Looked for in the raw body, because fieldsOf drops names that start with $ and the mistake
  // would go unnoticed.
  if (data->is_object() && data->contains("$id"))
    throw AppwriteError(400, "document_invalid_structure",
                        "$id is not allowed for creating new documents, try update instead");
  document.data = fieldsOf(body);
  // Reached by an empty object and also by data of system fields alone, such as {"$createdAt":
  // "x"}, which fieldsOf empties.
  if (document.data.empty())
    throw AppwriteError(400, "document_missing_data",
                        "The document data is missing. Try again with document data populated");
  checkDocumentData(target.collection, document.data, true);
  const auto permissions = permissionsOf(body);
  if (permissions) target.access.checkGrantable(*permissions);
  document.permissions = permissions.value_or(ownerPermissions(target.caller.userId));
  document.createdBy = target.caller.userId;
  document.createdMs = document.updatedMs = services.clock.nowMs();
  // mayHold judges the finished document, so its fields must be set by now. Standing before
  // insert, the test gives a caller without the right a 401 whether or not the id is taken.
  if (!target.access.canCreate() || !target.access.mayHold(document)) throw userUnauthorized();
  if (!services.documents.insert(document))
    throw AppwriteError(409, "document_already_exists",
                        "Document with the requested ID already exists. Try again with a different ID or use "
                        "ID.unique() to generate a unique ID.");
  return withHeaders(Response::json(http::status::created, documentModel(document)), std::move(limitHeaders));
}

// The document when the caller may see it; otherwise it does not exist for them.
StoredDocument readable(const SandboxServices& services, const Request& request, const Target& target) {
  auto document =
      services.documents.get(target.databaseId, target.collection.id, request.param("documentId"));
  if (!document || !target.access.canRead(*document)) throw documentNotFound();
  return *document;
}

// Merges the changes into a copy of the stored document and writes that back. The right to update
// is judged on the stored permissions, so new ones in the same request cannot grant it, while
// mayHold looks at the merged fields.
Response updateDocument(const SandboxServices& services, const Request& request, const Target& target) {
  auto limitHeaders = countWrite(services, request, target, kWriteRule);
  const auto body = appwriteBody(request);
  const auto existing = readable(services, request, target);
  const auto changes = fieldsOf(body);
  auto permissions = permissionsOf(body);
  if (changes.empty() && !permissions)
    throw AppwriteError(400, "document_missing_payload",
                        "The document data and permissions are missing. You must provide either document "
                        "data or permissions to be updated.");
  checkDocumentData(target.collection, changes, false);
  if (permissions) target.access.checkGrantable(*permissions);
  auto updated = existing;
  // Replaces whole top-level values: {"a":1,"b":{"c":2}} changed by {"b":null} becomes
  // {"a":1,"b":null}. Fields not named keep their value, and null does not remove one.
  for (const auto& [name, value] : changes.items()) updated.data[name] = value;
  // The flag is false for changes alone and true for a complete document, so the merged result
  // passes the same check as a new one.
  checkDocumentData(target.collection, updated.data, true);
  if (permissions) updated.permissions = std::move(*permissions);
  updated.updatedMs = services.clock.nowMs();
  // Appwrite names the missing permission when the caller may read the document but not change it.
  if (!target.access.canUpdate(existing))
    throw AppwriteError(401, "user_unauthorized",
                        "Missing \"update\" permission for role \"user:" + target.caller.userId +
                            "\". Only \"[\"any\"]\" scopes are allowed and \"[\"users\",\"user:" +
                            target.caller.userId + "\"]\" was given.");
  if (!target.access.mayHold(updated)) throw userUnauthorized();
  services.documents.update(updated);
  return withHeaders(Response::json(http::status::ok, documentModel(updated)), std::move(limitHeaders));
}

Response deleteDocument(const SandboxServices& services, const Request& request, const Target& target) {
  auto limitHeaders = countWrite(services, request, target, kDeleteRule);
  // A document the caller cannot read gives 404; one that is readable but not deletable gives 401.
  const auto existing = readable(services, request, target);
  if (!target.access.canDelete(existing)) throw userUnauthorized();
  services.documents.remove(existing.databaseId, existing.collectionId, existing.id);
  return withHeaders(Response::empty(http::status::no_content), std::move(limitHeaders));
}

}  // namespace

void addDocumentRoutes(Router& router, const SandboxServices& services) {
  using Action = Response (*)(const SandboxServices&, const Request&, const Target&);
  const auto route = [&](http::verb method, const std::string& path, Action action) {
    router.add(
        method, path,
        appwriteRoute(services, [&services, action](Request& request, const std::optional<Caller>& caller) {
          // targetOf runs before the action, so an unknown database or collection does not count
          // as a write. The services are captured by reference and must outlive the registered
          // routes.
          return action(services, request, targetOf(services, request, caller));
        }));
  };
  const std::string base(kBase);
  route(http::verb::get, base, listDocuments);
  route(http::verb::post, base, createDocument);
  route(http::verb::get, base + "/{documentId}",
        [](const SandboxServices& on, const Request& request, const Target& target) {
          return Response::json(http::status::ok, documentModel(readable(on, request, target)));
        });
  route(http::verb::patch, base + "/{documentId}", updateDocument);
  route(http::verb::delete_, base + "/{documentId}", deleteDocument);
}

}  // namespace tavrel::sandbox
