/*
 * Serves the decision service and the agent action log over HTTP. The conversation handlers find
 * the caller's conversation, evaluate or read its state and write changes back through the
 * backend's conversation store; the audit handlers add to the caller's log and list it.
 * evaluateTurn does no storage of its own, so the evaluate handler gives it the stored state and
 * saves the one it returns. The registered routes keep references to the services and the backend,
 * so both must outlive the router.
 */
#include "sandbox/decision_routes.hpp"

#include <stdexcept>

#include "sandbox/api_gate.hpp"
#include "sandbox/appwrite_ids.hpp"
#include "sandbox/decision_service.hpp"
#include "sandbox/time_text.hpp"

namespace tavrel::sandbox {
namespace {

// Compared with std::string::size(), so it counts bytes; auditText's error text repeats the number
// and has to change with it.
constexpr std::size_t kAuditTextLimit = 2000;
constexpr std::size_t kDefaultAuditLimit = 25;

Response badRequest(const std::string& error, std::string_view code = "invalid_body") {
  return apiError(http::status::bad_request, error, code);
}

Response notFound() {
  return apiError(http::status::not_found, "Conversation not found", "conversation_not_found");
}

Response evaluate(AgentBackend& backend, const Request& request, const Caller& caller) {
  // Recorded before parsing, so a body that is rejected further down is recorded too.
  backend.bodies.record(request.path(), request.body());
  const auto body = parseBody(request.body());
  std::optional<StoredDocument> conversation;
  // A body that is no object skips the lookup and is turned down by evaluateTurn, whose exception
  // becomes the 400 below. Without a conversationId the turn still runs, but its state is only
  // returned, not stored.
  if (body.is_object()) {
    const auto id = body.find("conversationId");
    if (id != body.end() && !id->is_null()) {
      if (!id->is_string()) return badRequest("conversationId must be a text");
      conversation = backend.conversations.owned(caller.userId, id->get<std::string>());
      if (!conversation) return notFound();
    }
  }
  Evaluation evaluation;
  try {
    evaluation = evaluateTurn(body, conversation ? conversation->data.value("state", Json()) : Json());
  } catch (const std::invalid_argument& e) {
    return badRequest(e.what());
  }
  // Saved only once evaluateTurn has returned, so a malformed turn leaves the stored state and its
  // turn count as they were.
  if (conversation) backend.conversations.setState(*conversation, evaluation.state);
  Json answer{{"state", evaluation.state}, {"decision", evaluation.decision}};
  if (!evaluation.executionRequest.is_null()) answer["execution_request"] = evaluation.executionRequest;
  return Response::json(http::status::ok, answer);
}

Response stateOf(AgentBackend& backend, const Request& request, const Caller& caller) {
  const auto conversation = backend.conversations.owned(caller.userId, request.param("id"));
  if (!conversation) return notFound();
  return Response::json(http::status::ok,
                        Json{{"conversationId", conversation->id},
                             {"state", conversation->data.value("state", Json())},
                             {"execution_status", conversation->data.value("execution_status", Json())}});
}

Response setExecutionStatus(AgentBackend& backend, const Request& request, const Caller& caller) {
  backend.bodies.record(request.path(), request.body());
  auto conversation = backend.conversations.owned(caller.userId, request.param("id"));
  if (!conversation) return notFound();
  const auto body = parseBody(request.body());
  // A body that is not an object, or lacks the field, gives null here, which matches neither word
  // and ends in the 400. Past that check the value is known to be a string, so the get below
  // cannot throw.
  const auto status = body.is_object() ? body.value("execution_status", Json()) : Json();
  if (status != "completed" && status != "failed")
    return badRequest("execution_status must be \"completed\" or \"failed\"", "invalid_status");
  backend.conversations.setExecutionStatus(*conversation, status.get<std::string>());
  return Response::json(
      http::status::ok,
      Json{{"success", true}, {"conversationId", conversation->id}, {"execution_status", status}});
}

// The texts of an audit entry; nothing else the body carries is kept.
std::optional<std::string> auditText(const Json& body, const char* name, bool required, std::string& error) {
  // Absent and null count alike and are an error only for a required field. Success leaves the
  // error string untouched, so several calls can share one.
  const auto it = body.find(name);
  if (it == body.end() || it->is_null()) {
    if (required) error = std::string(name) + " is required";
    return std::nullopt;
  }
  if (!it->is_string() || it->get<std::string>().size() > kAuditTextLimit) {
    error = std::string(name) + " must be a text of at most 2000 characters";
    return std::nullopt;
  }
  return it->get<std::string>();
}

Response recordAudit(const SandboxServices& services, AgentBackend& backend, const Request& request,
                     const Caller& caller) {
  const auto body = parseBody(request.body());
  if (!body.is_object()) return badRequest("The body must be a JSON object");
  // Shared by the four calls, so the last failure is the one reported: with action missing and
  // summary too long, the answer names summary.
  std::string error;
  const auto action = auditText(body, "action", true, error);
  const auto resource = auditText(body, "resource", false, error);
  const auto status = auditText(body, "status", false, error);
  const auto summary = auditText(body, "summary", false, error);
  // Has to come before action is dereferenced: an empty error proves that the required action
  // holds a value, though perhaps an empty one, which the next check refuses.
  if (!error.empty()) return badRequest(error);
  if (action->empty()) return badRequest("action is required");
  const auto organisations = services.documents.organisationsOf(services.options.databaseId, caller.userId);
  const AuditEntry entry{uniqueId(services.clock),
                         caller.userId,
                         organisations.empty() ? std::string() : organisations.front(),
                         *action,
                         resource.value_or(""),
                         status.value_or("completed"),
                         summary.value_or(""),
                         services.clock.nowMs()};
  backend.audit.add(entry);
  return Response::json(http::status::created, Json{{"success", true}, {"id", entry.id}});
}

Response listAudit(AgentBackend& backend, const Request& request, const Caller& caller) {
  std::size_t limit = kDefaultAuditLimit;
  if (const auto text = request.query("limit")) {
    // Digits only, and at most four of them, keep the value within 0 to 9999, so std::stoul cannot
    // throw.
    if (text->empty() || text->size() > 4 || text->find_first_not_of("0123456789") != std::string::npos)
      return badRequest("limit must be a whole number", "invalid_limit");
    limit = std::stoul(*text);
  }
  Json data = Json::array();
  for (const auto& entry : backend.audit.of(caller.userId)) {
    // Tested before adding, so a limit of 0 gives an empty list.
    if (data.size() == limit) break;
    data.push_back(Json{{"id", entry.id},
                        {"action", entry.action},
                        {"resource", entry.resource},
                        {"status", entry.status},
                        {"summary", entry.summary},
                        {"occurred_at", isoUtcDate(entry.createdMs)}});
  }
  return Response::json(http::status::ok, Json{{"data", std::move(data)}});
}

}  // namespace

void addDecisionRoutes(Router& router, const SandboxServices& services, AgentBackend& backend) {
  using Action = Response (*)(AgentBackend&, const Request&, const Caller&);
  const auto route = [&](http::verb method, std::string_view path, Action action) {
    router.add(method, path, apiRoute(services, [&backend, action](Request& request, const Caller& caller) {
                 return action(backend, request, caller);
               }));
  };
  route(http::verb::post, "/api/conversation/evaluate", evaluate);
  route(http::verb::get, "/api/conversation/state/{id}", stateOf);
  route(http::verb::put, "/api/conversation/state/{id}", setExecutionStatus);
  route(http::verb::get, "/api/agent/audit", listAudit);
  // Registered apart because recordAudit also needs the services, for the clock and the caller's
  // organisation, and so does not fit Action.
  router.add(http::verb::post, "/api/agent/audit",
             apiRoute(services, [&services, &backend](Request& request, const Caller& caller) {
               return recordAudit(services, backend, request, caller);
             }));
}

}  // namespace tavrel::sandbox
