/*
 * Builds one sandbox from its stores, fills two routers and serves each through its own server. A
 * request to the main server passes through handle, which logs it, and answer, which tries the
 * fault scripts, then the router, then notFound; handle adds the CORS headers on the way back. The
 * human-check server has a shorter path without scripts. The route groups share state through
 * services_, which holds references to the members of this object.
 */
#include "sandbox/sandbox.hpp"

#include "sandbox/account_routes.hpp"
#include "sandbox/agent_routes.hpp"
#include "sandbox/api_gate.hpp"
#include "sandbox/appwrite_gate.hpp"
#include "sandbox/control_routes.hpp"
#include "sandbox/conversation_routes.hpp"
#include "sandbox/cors.hpp"
#include "sandbox/decision_routes.hpp"
#include "sandbox/demo_seed.hpp"
#include "sandbox/document_routes.hpp"
#include "sandbox/human_check_routes.hpp"
#include "sandbox/insight_routes.hpp"
#include "sandbox/integration_routes.hpp"
#include "sandbox/knowledge_routes.hpp"
#include "sandbox/onboarding_routes.hpp"
#include "sandbox/portal_routes.hpp"
#include "sandbox/report_routes.hpp"
#include "sandbox/settings_routes.hpp"
#include "sandbox/usage_routes.hpp"

namespace tavrel::sandbox {
namespace {

namespace fs = std::filesystem;

// create_directories returns true only when it made the folder, so the permissions of an existing
// one stay as they are.
const fs::path& preparedDataDir(const fs::path& dir) {
  // The folder holds the CA key: private when the sandbox makes it.
  if (fs::create_directories(dir)) fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
  return dir;
}

Response notFound(const Request& request) {
  const auto& path = request.path();
  // Testing "/v1" and "/v1/" separately keeps a path such as "/v1x" out of the Appwrite answer.
  if (path == "/v1" || path.starts_with("/v1/")) return appwriteRouteNotFound();
  if (path == "/api" || path.starts_with("/api/"))
    return apiError(http::status::not_found, "Not Found", "not_found");
  return Response::text(http::status::not_found, "Not Found\n", "text/plain; charset=utf-8");
}

}  // namespace

// Members are initialised in the order the header declares them, and that order matters.
// preparedDataDir runs while tls_ is built, so the folder exists before db_ opens its file in it.
// The stores come before services_, which refers to them, and the routers before the servers that
// use them, so the servers are also destroyed first. The servers' handlers capture this, so a
// Sandbox must stay at its address.
Sandbox::Sandbox(asio::io_context& io, SandboxOptions options)
    : options_(std::move(options)),
      tls_(ensureCertificates(preparedDataDir(options_.dataDir))),
      tlsContext_(asio::ssl::context::tls_server),
      db_(options_.dataDir / "sandbox.db"),
      accounts_(db_, clock_),
      jwts_(db_, clock_),
      auth_(accounts_, jwts_, options_.projectId),
      documents_(db_),
      settings_(db_, clock_),
      insights_(db_, clock_),
      abuseLimits_(clock_, options_.abuseLimits),
      services_{options_,  clock_,    accounts_, jwts_,     auth_,       documents_,
                settings_, insights_, scripts_,  requests_, rateLimits_, abuseLimits_},
      humanChecks_(clock_),
      registrationAgent_(services_),
      agentBackend_(services_, db_),
      server_(io, &tlsContext_, [this](Request& request) { return handle(request); }),
      humanCheckServer_(io, nullptr, [this](Request& request) { return answerHumanCheck(request); }) {
  // server_ already holds a pointer to this context, so it has to be configured before start() is
  // called.
  configureServerContext(tlsContext_, tls_);
  addAccountRoutes(router_, services_);
  addDocumentRoutes(router_, services_);
  addSettingsRoutes(router_, services_);
  addKnowledgeRoutes(router_, services_);
  addIntegrationRoutes(router_, services_);
  addReportRoutes(router_, services_);
  addControlRoutes(router_, services_);
  addHumanCheckRoutes(router_, humanChecks_);
  addHumanCheckControl(router_, humanChecks_);
  // Both routers get the same humanChecks_, so the two servers work on one set of tokens.
  addHumanCheckRoutes(humanCheckRouter_, humanChecks_);
  addOnboardingRoutes(router_, services_, humanChecks_, registrationAgent_);
  addUsageRoutes(router_, services_, usage_);
  addInsightRoutes(router_, services_, agentBackend_.conversations);
  addAgentRoutes(router_, services_, agentBackend_);
  addConversationRoutes(router_, services_, agentBackend_);
  addDecisionRoutes(router_, services_, agentBackend_);
  addNotificationRoutes(router_, services_, notificationChannels_, agentBackend_.audit);
  addPortalRoutes(router_);
}

unsigned short Sandbox::start() {
  const auto port = server_.listen(options_.port);
  // Both ports are bound before either server starts, so humanCheckPort() is already set when the
  // first request is handled.
  humanCheckPort_ = humanCheckServer_.listen(0);
  server_.start();
  humanCheckServer_.start();
  return port;
}

void Sandbox::stop() {
  server_.stop();
  humanCheckServer_.stop();
}

void Sandbox::seedDemo(const std::string& password) {
  // The qualifier is needed: inside the class, the plain name finds this one-argument member
  // instead of the free function.
  sandbox::seedDemo(services_, password);
}

Task<Response> Sandbox::handle(Request& request) {
  // Recorded before answering, so the logged time is that of arrival even when a script delays the
  // response.
  requests_.record({std::string(request.methodName()), request.path(), clock_.nowMs()});
  auto response = co_await answer(request);
  addCorsHeaders(request, response);
  co_return response;
}

Task<Response> Sandbox::answer(Request& request) {
  // Preflights come first, so they never use up a script meant for the real request.
  if (request.method() == http::verb::options) co_return preflightResponse(request);
  // Control paths skip the scripts, so a script cannot block the requests that manage the sandbox.
  if (!request.path().starts_with(kControlPrefix)) {
    if (auto scripted = scripts_.take(request)) {
      if (scripted->delay.count() > 0) co_await clock_.sleepFor(scripted->delay);
      // A pass-through script only adds its delay and the real route still runs; otherwise the
      // scripted response replaces it.
      if (!scripted->passThrough) co_return std::move(scripted->response);
    }
  }
  if (const auto* handler = router_.match(request)) co_return co_await (*handler)(request);
  co_return notFound(request);
}

Task<Response> Sandbox::answerHumanCheck(Request& request) {
  requests_.record({std::string(request.methodName()), request.path(), clock_.nowMs()});
  Response response;
  if (request.method() == http::verb::options) {
    // answered below
  } else if (const auto* handler = humanCheckRouter_.match(request)) {
    response = co_await (*handler)(request);
  } else {
    response = notFound(request);
  }
  co_return answerHumanCheckFromAnyOrigin(request, std::move(response));
}

}  // namespace tavrel::sandbox
