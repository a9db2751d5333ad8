/*
 * Lists and deletes the signed-in user's reports, and lets a control route replace the reports of
 * a named account with given ones. The storage work is done by the report store; the code here
 * checks who is asking, reads the parameters and shapes the answers. Listing accepts only the
 * caller's own user id and an organisation the caller belongs to, whereas seeding finds its user
 * by e-mail and has no caller.
 */
#include "sandbox/report_routes.hpp"

#include <algorithm>

#include "sandbox/api_gate.hpp"
#include "sandbox/control_routes.hpp"
#include "sandbox/report_store.hpp"

namespace tavrel::sandbox {
namespace {

constexpr std::size_t kMaxListed = 100;

Response forbidden() {
  return apiError(http::status::forbidden, "Forbidden", "forbidden");
}

Response listReports(const SandboxServices& services, const Request& request, const Caller& caller) {
  // The id must be sent and match the signed-in user; a missing one reads as empty and is refused.
  if (request.query("userId").value_or("") != caller.userId) return forbidden();
  std::optional<std::string> organisationId = request.query("organisationId");
  // An empty parameter means the same as none: no organisation is passed to the lookup and
  // membership is not checked.
  if (organisationId && organisationId->empty()) organisationId.reset();
  if (organisationId) {
    const auto organisations = services.documents.organisationsOf(services.options.databaseId, caller.userId);
    if (std::find(organisations.begin(), organisations.end(), *organisationId) == organisations.end())
      return forbidden();
  }
  std::size_t limit = kMaxListed;
  if (const auto text = request.query("limit")) {
    // Digits alone, at most four, so `std::stoul` can neither throw nor overflow. "0050" gives 50
    // and "9999" is lowered to 100, while "10000" and "-1" are refused.
    if (text->empty() || text->size() > 4 || text->find_first_not_of("0123456789") != std::string::npos)
      return apiError(http::status::bad_request, "limit must be a whole number", "invalid_limit");
    limit = std::min(kMaxListed, static_cast<std::size_t>(std::stoul(*text)));
  }
  const auto reports = reportsOf(services, caller.userId, organisationId);
  Json documents = Json::array();
  for (const auto& report : reports) {
    // Tested before adding, so a limit of 0 gives an empty list.
    if (documents.size() == limit) break;
    documents.push_back(reportModel(report));
  }
  // `total` counts the reports found, not those returned: with 250 found and no limit given, the
  // list has 100 and the total is 250.
  return Response::json(http::status::ok,
                        Json{{"documents", std::move(documents)}, {"total", reports.size()}});
}

Response deleteReport(const SandboxServices& services, const Request& request, const Caller& caller) {
  // The caller's id goes along with the report id, and a removal that finds nothing becomes a 404.
  if (!removeReport(services, caller.userId, request.param("id")))
    return apiError(http::status::not_found, "Report not found", "report_not_found");
  return Response::json(http::status::ok, Json{{"success", true}});
}

Response seedReports(const SandboxServices& services, const Request& request) {
  const auto body = parseBody(request.body());
  // A body that is not an object gives null for both values and so ends in the same 400 as a
  // missing field.
  const auto email = body.is_object() ? body.value("email", Json()) : Json();
  const auto reports = body.is_object() ? body.value("reports", Json()) : Json();
  const auto user =
      email.is_string() ? services.accounts.userByEmail(email.get<std::string>()) : std::nullopt;
  // Checked before anything is removed, so a bad request leaves the existing reports in place.
  if (!user || !reports.is_array())
    return Response::json(http::status::bad_request,
                          Json{{"error", "email must name an account and reports be a list"}});
  const auto organisations = services.documents.organisationsOf(services.options.databaseId, user->id);
  // Seeded reports go to the user's first organisation, or to none if the user has no
  // organisation.
  const std::optional<std::string> organisationId =
      organisations.empty() ? std::nullopt : std::optional(organisations.front());
  // Seeding replaces rather than adds, so sending the same body twice leaves one set. An empty
  // list just clears the user's reports.
  removeReportsOf(services, user->id);
  Json ids = Json::array();
  for (const auto& report : reports) {
    // Entries that are not objects are skipped, so `ids` can be shorter than the list sent: three
    // entries with one plain number among them give two ids.
    if (!report.is_object()) continue;
    ReportFields fields{report.value("title", ""), report.value("period", ""),
                        report.value("report_json", Json())};
    // Without a text `created_at`, the field keeps its default and `addReport` receives it that
    // way.
    if (const auto created = report.find("created_at"); created != report.end() && created->is_string())
      fields.createdAt = created->get<std::string>();
    ids.push_back(addReport(services, user->id, organisationId, fields).id);
  }
  return Response::json(http::status::ok, Json{{"ids", std::move(ids)}});
}

}  // namespace

void addReportRoutes(Router& router, const SandboxServices& services) {
  router.add(http::verb::get, "/api/reports",
             apiRoute(services, [&services](Request& request, const Caller& caller) {
               return listReports(services, request, caller);
             }));
  router.add(http::verb::delete_, "/api/reports/{id}",
             apiRoute(services, [&services](Request& request, const Caller& caller) {
               return deleteReport(services, request, caller);
             }));
  // Not wrapped in `apiRoute`: the account comes from the body, not from a session. The handlers
  // refer to `services`, which must outlive the router.
  router.add(http::verb::post, std::string(kControlPrefix) + "reports",
             [&services](Request& request) -> Task<Response> { co_return seedReports(services, request); });
}

}  // namespace tavrel::sandbox
