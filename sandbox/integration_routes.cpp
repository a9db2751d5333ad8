/*
 * Plays the part of external systems for the caller's integrations: the text of an endpoint's data
 * URL alone decides how many rows it gives and whether it fails. The three actions start with
 * targetOf, which yields the configured integration or a ready refusal. test only reports, while
 * sync writes made-up rows as integration_data documents. syncKnowledge reads those documents back
 * and registers them as knowledge documents, so it creates nothing until a sync has stored rows.
 */
#include "sandbox/integration_routes.hpp"

#include <algorithm>

#include "sandbox/api_gate.hpp"
#include "sandbox/appwrite_error.hpp"
#include "sandbox/appwrite_ids.hpp"
#include "sandbox/knowledge_store.hpp"
#include "sandbox/request_fields.hpp"
#include "sandbox/time_text.hpp"

namespace tavrel::sandbox {
namespace {

constexpr std::size_t kDefaultRows = 3;
constexpr std::size_t kMaxRows = 500;
constexpr std::size_t kMaxSampleRows = 5;
// sync writes to this collection and syncKnowledge reads from it, so both must use the same name.
constexpr std::string_view kDataRecords = "integration_data";

// A missing member, a value that is not text and a parent that is not an object all give empty
// text, so callers have a single case to test.
std::string textOf(const Json& object, const char* name) {
  if (!object.is_object()) return {};
  const auto it = object.find(name);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Response badRequest(const std::string& error) {
  return apiError(http::status::bad_request, error, "invalid_body");
}

Response notFound() {
  return apiError(http::status::not_found, "Integration not found", "integration_not_found");
}

// The caller's integration `id` from their own configuration.
std::optional<Json> integrationOf(const SandboxServices& services, const Caller& caller,
                                  const std::string& id) {
  // The filter names the caller, so an integration id found only in another user's configuration
  // ends as a 404.
  const auto documents =
      services.settings.list(SettingsFilter{.userId = caller.userId, .key = "integrations_config"});
  for (const auto& document : documents) {
    auto value = parseBody(document.valueText);
    // The setting may hold the array itself or a JSON string with the array's text inside; the
    // second form is unwrapped once.
    if (value.is_string()) value = parseBody(value.get<std::string>());
    // Text that is not JSON parses to a discarded value, which is no array either, so the search
    // goes on with the next document.
    if (!value.is_array()) continue;
    for (const auto& entry : value)
      if (textOf(entry, "id") == id) return entry;
  }
  return std::nullopt;
}

// An integration without an endpoint array counts as having none, and test and sync then answer
// 200 with empty results.
Json endpointsOf(const Json& integration) {
  const auto it = integration.find("endpoints");
  return it != integration.end() && it->is_array() ? *it : Json::array();
}

std::size_t rowsOf(const std::string& dataUrl) {
  const auto at = dataUrl.find("rows=");
  if (at == std::string::npos) return kDefaultRows;
  std::size_t rows = 0;
  // The cap applies at every digit, so a long number cannot overflow: "rows=9999" goes 9, 99, 500,
  // 500. Reading stops at the first character that is not a digit, so "rows=20&page=2" gives 20
  // and "rows=" gives 0.
  for (auto i = at + 5; i < dataUrl.size() && std::isdigit(static_cast<unsigned char>(dataUrl[i])); ++i)
    rows = std::min(kMaxRows, rows * 10 + static_cast<std::size_t>(dataUrl[i] - '0'));
  return rows;
}

bool failing(const std::string& dataUrl) {
  return dataUrl.find("fail") != std::string::npos;
}

// The name shown for an endpoint is its label, or its data URL when the label is missing or empty.
std::string endpointName(const Json& endpoint) {
  auto name = textOf(endpoint, "label");
  return name.empty() ? textOf(endpoint, "dataUrl") : name;
}

// Holds its own copy of the configuration entry, so it stays valid after the settings documents it
// came from are gone.
struct Target {
  Json integration;
  std::string id;
};

// The body's integration, or the answer that refuses the request.
std::variant<Target, Response> targetOf(const SandboxServices& services, const Request& request,
                                        const Caller& caller) {
  const auto body = parseBody(request.body());
  if (!body.is_object()) return badRequest("The body must be a JSON object");
  const auto id = textOf(body, "integrationId");
  if (id.empty()) return badRequest("integrationId is required");
  auto integration = integrationOf(services, caller, id);
  if (!integration) return notFound();
  return Target{std::move(*integration), id};
}

Response test(const SandboxServices& services, const Request& request, const Caller& caller) {
  auto target = targetOf(services, request, caller);
  // targetOf returns either alternative of the variant; the refusal must be handled first, because
  // std::get<Target> throws when the variant holds a Response.
  if (auto* refusal = std::get_if<Response>(&target)) return std::move(*refusal);
  const auto& integration = std::get<Target>(target).integration;
  Json results = Json::array();
  for (const auto& endpoint : endpointsOf(integration)) {
    const auto dataUrl = textOf(endpoint, "dataUrl");
    // rfind with position 0 is a prefix test. The first endpoint that fails this or the next check
    // ends the whole test, and the results gathered before it are dropped.
    if (dataUrl.rfind("https://", 0) != 0)
      return badRequest("Endpoint \"" + endpointName(endpoint) + "\" must use an https:// address");
    if (failing(dataUrl))
      return apiError(http::status::bad_gateway, "Could not reach " + dataUrl, "integration_unreachable");
    // The size is taken before the new entry is added, so the times run 40, 47, 54 and stay the
    // same on every call. A test reports at most a sample: rows=20 gives 5, rows=2 gives 2.
    results.push_back(Json{{"endpoint", endpointName(endpoint)},
                           {"rows", std::min(rowsOf(dataUrl), kMaxSampleRows)},
                           {"elapsedMs", 40 + 7 * results.size()}});
  }
  return Response::json(http::status::ok, Json{{"results", std::move(results)}});
}

std::optional<std::string> organisationOf(const SandboxServices& services, const Caller& caller) {
  auto organisations = services.documents.organisationsOf(services.options.databaseId, caller.userId);
  if (organisations.empty()) return std::nullopt;
  return organisations.front();
}

Response sync(const SandboxServices& services, const Request& request, const Caller& caller) {
  auto target = targetOf(services, request, caller);
  if (auto* refusal = std::get_if<Response>(&target)) return std::move(*refusal);
  const auto& [integration, id] = std::get<Target>(target);
  const auto organisationId = organisationOf(services, caller);
  // Checked before anything is written, because each stored record carries the organisation's id
  // and syncKnowledge selects by it.
  if (!organisationId) return badRequest("The caller has no organisation");
  // The clock is read once for the run, so all its records and the answer carry the same time.
  const auto now = services.clock.nowMs();
  const auto syncedAt = isoUtcDate(now);
  Json results = Json::array();
  for (const auto& endpoint : endpointsOf(integration)) {
    const auto endpointId = textOf(endpoint, "id");
    const auto dataUrl = textOf(endpoint, "dataUrl");
    // Unlike in a test, a failing endpoint does not end the run: it is reported with ok false and
    // the remaining endpoints are still stored.
    if (failing(dataUrl)) {
      results.push_back(Json{{"endpointId", endpointId},
                             {"ok", false},
                             {"stored", 0},
                             {"error", "The endpoint answered 503 Service Unavailable"}});
      continue;
    }
    const auto rows = rowsOf(dataUrl);
    auto dataType = textOf(endpoint, "dataType");
    if (dataType.empty()) dataType = "records";
    for (std::size_t row = 0; row < rows; ++row) {
      // Keys count from 1: for the endpoint "orders" the third row has key "orders-3", row 3 and
      // amount 300.
      const auto key = endpointId + "-" + std::to_string(row + 1);
      // raw_data is stored as JSON text, not as a nested object; syncKnowledge reads it with
      // textOf, which would give empty text for an object.
      StoredDocument record{
          services.options.databaseId,
          std::string(kDataRecords),
          uniqueId(services.clock),
          Json{{"integration_id", id},
               {"endpoint_id", endpointId},
               {"source_type", textOf(integration, "type")},
               {"data_type", dataType},
               {"organisation_id", *organisationId},
               {"raw_data", Json{{"id", key}, {"row", row + 1}, {"amount", 100 * (row + 1)}}.dump()},
               {"record_key", key},
               {"label", endpointName(endpoint)},
               {"synced_at", syncedAt}},
          ownerPermissions(caller.userId),
          caller.userId};
      record.createdMs = record.updatedMs = now;
      services.documents.insert(record);
    }
    results.push_back(Json{{"endpointId", endpointId}, {"ok", true}, {"stored", rows}});
  }
  return Response::json(http::status::ok, Json{{"syncedAt", syncedAt}, {"results", std::move(results)}});
}

// Every stored record of the integration becomes a knowledge document of the caller's first
// knowledge dataset.
Response syncKnowledge(const SandboxServices& services, const Request& request, const Caller& caller) {
  auto target = targetOf(services, request, caller);
  if (auto* refusal = std::get_if<Response>(&target)) return std::move(*refusal);
  const auto& [integration, id] = std::get<Target>(target);
  const auto body = parseBody(request.body());
  // sync takes the caller's first organisation, but here the body names one; an empty id or one
  // the caller does not belong to gets a 403.
  const auto organisationId = textOf(body, "organisationId");
  const auto organisations = services.documents.organisationsOf(services.options.databaseId, caller.userId);
  if (organisationId.empty() ||
      std::find(organisations.begin(), organisations.end(), organisationId) == organisations.end())
    return apiError(http::status::forbidden, "Forbidden", "forbidden");
  // Without a dataset there is nowhere to put the documents, so the request ends with a 409 before
  // any record is read.
  const auto datasets = knowledgeDatasetsOf(services, caller.userId);
  if (datasets.empty())
    return apiError(http::status::conflict, "No knowledge base is set up for this workspace", "no_dataset");
  std::size_t created = 0;
  // The list covers the whole collection, so both ids are compared: the integration id alone could
  // also match records of another organisation.
  for (const auto& record : services.documents.list(services.options.databaseId, kDataRecords)) {
    if (textOf(record.data, "integration_id") != id ||
        textOf(record.data, "organisation_id") != organisationId)
      continue;
    // An integration named "Shop" and the key "orders-1" give "Shop - orders-1.json".
    const auto name = textOf(integration, "name") + " - " + textOf(record.data, "record_key") + ".json";
    // The knowledge store is given the name, the type and the size of the raw data in bytes, not
    // the data itself.
    addKnowledgeDocument(services, datasets.front(), caller.userId, name, "application/json",
                         textOf(record.data, "raw_data").size());
    ++created;
  }
  return Response::json(http::status::ok, Json{{"created", created}, {"failed", 0}, {"total", created}});
}

}  // namespace

void addIntegrationRoutes(Router& router, const SandboxServices& services) {
  using Action = Response (*)(const SandboxServices&, const Request&, const Caller&);
  // The handler runs long after this function has returned, so it holds a copy of the action
  // pointer; services is held by reference and must outlive the router.
  const auto route = [&](std::string_view path, Action action) {
    router.add(http::verb::post, path,
               apiRoute(services, [&services, action](Request& request, const Caller& caller) {
                 return action(services, request, caller);
               }));
  };
  route("/api/integrations/test", test);
  route("/api/integrations/sync", sync);
  route("/api/integrations/sync-knowledge", syncKnowledge);
}

}  // namespace tavrel::sandbox
