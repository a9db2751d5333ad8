/*
 * Serves the usage record of an organisation to its members and lets a control route replace that
 * record. Both routes work on the same UsageStore, so what the control route sets is what the next
 * GET returns. The handlers keep references to the store and the services, which must outlive the
 * router.
 */
#include "sandbox/usage_routes.hpp"

#include <algorithm>

#include "sandbox/api_gate.hpp"
#include "sandbox/control_routes.hpp"

namespace tavrel::sandbox {
namespace {

Response usageOf(const SandboxServices& services, const UsageStore& usage, const Request& request,
                 const Caller& caller) {
  const auto organisationId = request.query("organisationId").value_or("");
  // An absent parameter and an empty one get the same answer.
  if (organisationId.empty())
    return apiError(http::status::bad_request, "organisationId is required", "missing_organisation");
  // Membership is looked up for each request, so the record is read only after the caller is known
  // to belong to the organisation.
  const auto organisations = services.documents.organisationsOf(services.options.databaseId, caller.userId);
  if (std::find(organisations.begin(), organisations.end(), organisationId) == organisations.end())
    return apiError(http::status::forbidden, "Forbidden", "forbidden");
  return Response::json(http::status::ok, usage.recordOf(organisationId));
}

Response setUsage(UsageStore& usage, const Request& request) {
  const auto body = parseBody(request.body());
  // Only the presence of "record" is checked, as null is a valid value that removes an answer.
  if (!body.is_object() || !body.contains("record"))
    return Response::json(http::status::bad_request,
                          Json{{"error", "The body must be {organisationId?, record}"}});
  std::optional<std::string> organisationId;
  // An organisationId that isn't a string is treated as absent, so the record then applies to
  // every organisation without its own.
  if (const auto it = body.find("organisationId"); it != body.end() && it->is_string())
    organisationId = it->get<std::string>();
  usage.set(organisationId, body["record"]);
  return Response::json(http::status::ok, Json{{"ok", true}});
}

}  // namespace

void addUsageRoutes(Router& router, const SandboxServices& services, UsageStore& usage) {
  router.add(http::verb::get, "/api/ai/usage",
             apiRoute(services, [&services, &usage](Request& request, const Caller& caller) {
               return usageOf(services, usage, request, caller);
             }));
  router.add(http::verb::post, std::string(kControlPrefix) + "usage",
             [&usage](Request& request) -> Task<Response> { co_return setUsage(usage, request); });
}

}  // namespace tavrel::sandbox
