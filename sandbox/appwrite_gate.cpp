/*
 * Wraps Appwrite handlers in the checks they share. runAppwrite checks the project, then the
 * origin, then finds the caller, and only then runs the handler, so a refused request changes
 * nothing through it. An AppwriteError from any of these steps becomes the response.
 */
#include "sandbox/appwrite_gate.hpp"

#include "sandbox/appwrite_error.hpp"
#include "sandbox/cors.hpp"

namespace tavrel::sandbox {
namespace {

void checkProject(const SandboxServices& services, const Request& request) {
  std::string project(request.header("X-Appwrite-Project"));
  // The header wins; the query parameter is read only when the header is missing or empty.
  if (project.empty()) project = request.query("project").value_or("");
  // A missing project is one the server does not have.
  if (project != services.options.projectId)
    throw AppwriteError(404, "project_not_found", "Project with the requested ID could not be found.");
}

// Only the writing methods are checked, and a write without an Origin header passes.
void checkOrigin(const Request& request) {
  const auto method = request.method();
  if (method != http::verb::post && method != http::verb::put && method != http::verb::patch &&
      method != http::verb::delete_)
    return;
  const auto origin = request.header("Origin");
  if (origin.empty() || isAllowedOrigin(origin)) return;
  auto host = origin.substr(origin.find("://") == std::string_view::npos ? 0 : origin.find("://") + 3);
  throw AppwriteError(403, "general_unknown_origin",
                      "Invalid Origin. Register your new client (" + std::string(host) +
                          ") as a new Web platform on your project console dashboard");
}

Response runAppwrite(const SandboxServices& services, const AppwriteHandler& handler, Request& request) {
  try {
    checkProject(services, request);
    checkOrigin(request);
    const auto caller = services.auth.caller(request);
    auto response = handler(request, caller);
    // Set here for answers that succeed; appwriteErrorResponse adds the same header to failures.
    response.headers.emplace_back("Cache-Control", "no-cache, no-store, must-revalidate");
    return response;
  } catch (const AppwriteError& error) {
    // Only AppwriteError is turned into a response; other exceptions pass through to whoever runs
    // the route.
    return appwriteErrorResponse(error);
  }
}

}  // namespace

Handler appwriteRoute(const SandboxServices& services, AppwriteHandler handler) {
  return [&services, handler = std::move(handler)](Request& request) -> Task<Response> {
    co_return runAppwrite(services, handler, request);
  };
}

Response appwriteRouteNotFound() {
  return appwriteErrorResponse(routeNotFound());
}

Json appwriteBody(const Request& request) {
  if (request.body().empty()) return Json::object();
  auto body = parseBody(request.body());
  if (!body.is_object()) throw invalidJsonBody();
  return body;
}

}  // namespace tavrel::sandbox
