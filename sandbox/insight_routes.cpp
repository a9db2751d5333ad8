/*
 * Serves the insight list, a generation run, the start of an investigation and a control route
 * that plants insights. The first three run behind apiRoute and work from the organisations the
 * caller belongs to; the control route has no caller and finds the account by the email in its
 * body. Listing and investigating cover all of those organisations, while generating and planting
 * write to the first one only. Records reach the store through InsightStore::add, which merges
 * findings with an equal fingerprint. The routes keep references to the services and the
 * conversation store, so both must outlive the router.
 */
#include "sandbox/insight_routes.hpp"

#include <algorithm>

#include "sandbox/api_gate.hpp"
#include "sandbox/control_routes.hpp"
#include "sandbox/insight_generator.hpp"
#include "sandbox/time_text.hpp"
#include "sandbox/workspace_datasets.hpp"

namespace tavrel::sandbox {
namespace {

constexpr std::size_t kDefaultLimit = 50;
constexpr std::size_t kMostListed = 100;

std::vector<std::string> organisationsOf(const SandboxServices& services, const std::string& userId) {
  return services.documents.organisationsOf(services.options.databaseId, userId);
}

Response listInsights(const SandboxServices& services, const Request& request, const Caller& caller) {
  std::size_t limit = kDefaultLimit;
  if (const auto text = request.query("limit")) {
    // The query text is parsed as JSON, so "25" becomes an unsigned number, while "-1", "2.5" and
    // "abc" fail the next check and get a 400.
    const auto parsed = parseBody(*text);
    if (!parsed.is_number_unsigned() || parsed.get<std::size_t>() == 0)
      return apiError(http::status::bad_request, "limit must be a positive number", "invalid_limit");
    // A larger limit is lowered, not refused: limit=500 lists at most 100.
    limit = std::min(parsed.get<std::size_t>(), kMostListed);
  }
  Json data = Json::array();
  for (auto& record : services.insights.list(organisationsOf(services, caller.userId), limit))
    data.push_back(std::move(record));
  return Response::json(http::status::ok, Json{{"data", std::move(data)}});
}

Response generateInsights(const SandboxServices& services, const Caller& caller) {
  const auto organisations = organisationsOf(services, caller.userId);
  if (organisations.empty())
    return apiError(http::status::forbidden, "Join a workspace before generating insights",
                    "no_organisation");
  const auto& organisationId = organisations.front();
  const auto found =
      derivedInsights(workspaceDatasets(services, organisationId), isoUtcDate(services.clock.nowMs()));
  // add merges a finding whose fingerprint is already stored, so "generated" counts the findings
  // derived in this run, not the rows added.
  for (const auto& insight : found) services.insights.add(organisationId, insight);
  return Response::json(http::status::ok, Json{{"generated", found.size()}});
}

Response investigate(const SandboxServices& services, ConversationStore& conversations,
                     const Request& request, const Caller& caller) {
  const auto insight = services.insights.find(request.param("id"));
  const auto organisations = organisationsOf(services, caller.userId);
  // An unknown id and an insight of another organisation get the same 404, so the answer does not
  // tell the caller which it was.
  if (!insight ||
      std::find(organisations.begin(), organisations.end(), insight->organisationId) == organisations.end())
    return apiError(http::status::not_found, "Insight not found", "not_found");
  // Records come in with any members, so the title may be missing or not text. Reading it as Json
  // first avoids the type error that value() with a string default throws on, say, a number.
  const auto title = insight->record.value("title", Json("")).is_string()
                         ? insight->record.value("title", std::string())
                         : std::string();
  const auto description = insight->record.value("description", Json("")).is_string()
                               ? insight->record.value("description", std::string())
                               : std::string();
  // The conversation belongs to the insight's organisation, which need not be the caller's first.
  // The prompt is only returned to the client; it is not added to the conversation here.
  auto conversation = conversations.create(caller.userId, insight->organisationId, title, "feed");
  auto prompt = "Investigate this insight: " + title;
  if (!description.empty()) prompt += "\n\n" + description;
  return Response::json(http::status::ok, Json{{"conversationId", conversation.id}, {"prompt", prompt}});
}

Response addInsights(const SandboxServices& services, const Request& request) {
  const auto body = parseBody(request.body());
  const auto email = body.is_object() ? body.value("email", Json()) : Json();
  const auto user =
      email.is_string() ? services.accounts.userByEmail(email.get<std::string>()) : std::nullopt;
  const auto insights = body.is_object() ? body.value("insights", Json()) : Json();
  const auto organisations = user ? organisationsOf(services, user->id) : std::vector<std::string>{};
  // No organisation covers a missing or unknown email as well as a user without a workspace. The
  // records are checked before anything is cleared, so a refused request leaves the store
  // unchanged. An empty array passes, and with "replace" it just empties the organisation.
  if (organisations.empty() || !insights.is_array() ||
      !std::all_of(insights.begin(), insights.end(), [](const Json& insight) { return insight.is_object(); }))
    return Response::json(http::status::bad_request,
                          Json{{"error", "email must name a member of a workspace and insights be records"}});
  // Clearing has to come before the loop, or it would remove the insights just added.
  if (body.value("replace", false) == true) services.insights.clear(organisations.front());
  Json ids = Json::array();
  // The ids follow the order of the input; two records with the same fingerprint give the same id
  // twice.
  for (const auto& insight : insights)
    ids.push_back(services.insights.add(organisations.front(), insight)["$id"]);
  return Response::json(http::status::ok, Json{{"ids", std::move(ids)}});
}

}  // namespace

void addInsightRoutes(Router& router, const SandboxServices& services, ConversationStore& conversations) {
  router.add(http::verb::get, "/api/ai/insights",
             apiRoute(services, [&services](Request& request, const Caller& caller) {
               return listInsights(services, request, caller);
             }));
  router.add(http::verb::post, "/api/ai/insights/generate",
             apiRoute(services, [&services](Request&, const Caller& caller) {
               return generateInsights(services, caller);
             }));
  router.add(http::verb::post, "/api/ai/insights/{id}/investigate",
             apiRoute(services, [&services, &conversations](Request& request, const Caller& caller) {
               return investigate(services, conversations, request, caller);
             }));
  router.add(http::verb::post, std::string(kControlPrefix) + "insights",
             [&services](Request& request) -> Task<Response> { co_return addInsights(services, request); });
}

}  // namespace tavrel::sandbox
