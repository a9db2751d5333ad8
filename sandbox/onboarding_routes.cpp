/*
 * Handles sign-up by guests in two ways: a single form request that creates the account directly,
 * and a conversation whose steps are held by the `RegistrationAgent`. Both read their JSON fields
 * through the same helper, reject wrongly typed ones first, and then look at the human-check
 * token. The handlers are added without the caller check used for signed-in routes.
 */
#include "sandbox/onboarding_routes.hpp"

#include "sandbox/api_gate.hpp"
#include "sandbox/appwrite_error.hpp"

namespace tavrel::sandbox {
namespace {

Response captchaFailed() {
  return apiError(http::status::bad_request, "CAPTCHA verification failed. Please try again.",
                  "captcha_failed");
}

Response badRequest(const std::string& error) {
  return apiError(http::status::bad_request, error, "invalid_body");
}

// The text of `name`; nothing when absent or null; an error text when it is not text.
std::optional<std::string> textField(const Json& body, const std::string& name, std::string& error) {
  const auto it = body.find(name);
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) {
    // A later field of the wrong type overwrites this text, so the last one is named: if both name
    // and email are numbers, the answer is "email must be a string".
    error = name + " must be a string";
    return std::nullopt;
  }
  return it->get<std::string>();
}

Response registerAccount(const SandboxServices& services, HumanCheckTokens& humanChecks,
                         const Request& request) {
  const auto body = parseBody(request.body());
  if (!body.is_object()) return badRequest("The body must be a JSON object");
  std::string error;
  const auto name = textField(body, "name", error);
  const auto email = textField(body, "email", error);
  const auto password = textField(body, "password", error);
  const auto organisationName = textField(body, "organisationName", error);
  const auto captchaToken = textField(body, "captchaToken", error);
  // An empty result from `textField` can mean absent or mistyped; only `error` tells them apart,
  // so it is tested before the values are used.
  if (!error.empty()) return badRequest(error);
  // The form needs a token, so a missing one fails like a wrong one. This comes before the account
  // fields are judged.
  if (!captchaToken || !humanChecks.verify(*captchaToken)) return captchaFailed();
  // Checks presence only; an empty e-mail or password passes on to `create`, which throws if it
  // refuses the values.
  if (!email || !password) return badRequest("email and password are required");
  if (!organisationName || organisationName->empty()) return badRequest("organisationName is required");
  UserRecord user;
  try {
    user = services.accounts.create("unique()", *email, *password, name.value_or(""));
  } catch (const AppwriteError& e) {
    // Status, message and type of the account error are passed through unchanged, so the client
    // sees the same reason as from the account service.
    return apiError(static_cast<http::status>(e.status), e.what(), e.type);
  }
  return Response::json(http::status::created, Json{{"success", true}, {"userId", user.id}});
}

Response converse(HumanCheckTokens& humanChecks, RegistrationAgent& agent, const Request& request) {
  const auto body = parseBody(request.body());
  if (!body.is_object()) return badRequest("The body must be a JSON object");
  std::string error;
  const auto sessionId = textField(body, "sessionId", error);
  const auto message = textField(body, "message", error);
  const auto captchaToken = textField(body, "captchaToken", error);
  if (!error.empty()) return badRequest(error);
  // No session id, or an empty one, opens a new conversation, and a `message` in the same request
  // is not used.
  if (!sessionId || sessionId->empty()) {
    // Unlike the form, a missing token is accepted here; one that was sent must pass. Later turns
    // do not check it.
    if (captchaToken && !humanChecks.verify(*captchaToken)) return captchaFailed();
    return Response::json(http::status::ok, agent.start());
  }
  // A missing message is handed on as empty text, to which an unfinished conversation replies by
  // asking again.
  auto answer = agent.answer(*sessionId, message.value_or(""));
  if (!answer)
    return apiError(http::status::not_found, "Registration session not found", "session_not_found");
  return Response::json(http::status::ok, *answer);
}

}  // namespace

void addOnboardingRoutes(Router& router, const SandboxServices& services, HumanCheckTokens& humanChecks,
                         RegistrationAgent& agent) {
  // The lambdas hold references, so the services, token store and agent must outlive the router.
  router.add(http::verb::post, "/api/onboarding/register",
             [&services, &humanChecks](Request& request) -> Task<Response> {
               co_return registerAccount(services, humanChecks, request);
             });
  router.add(http::verb::post, "/api/onboarding/chat",
             [&humanChecks, &agent](Request& request) -> Task<Response> {
               co_return converse(humanChecks, agent, request);
             });
}

}  // namespace tavrel::sandbox
