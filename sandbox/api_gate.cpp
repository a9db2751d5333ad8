/*
 * Puts a token check in front of an API handler, and writes the API's error body, leaving "code"
 * out when it is empty.
 */
#include "sandbox/api_gate.hpp"

namespace tavrel::sandbox {

Response apiError(http::status status, std::string_view error, std::string_view code) {
  Json body{{"error", error}};
  if (!code.empty()) body["code"] = code;
  return Response::json(status, body);
}

Handler apiRoute(const SandboxServices& services, ApiHandler handler) {
  // The handler is moved into the returned function, but services is held by reference and must
  // outlive the route.
  return [&services, handler = std::move(handler)](Request& request) -> Task<Response> {
    const auto caller = services.auth.jwtCaller(request);
    if (!caller) co_return apiError(http::status::unauthorized, "Unauthorized", "unauthorized");
    co_return handler(request, *caller);
  };
}

}  // namespace tavrel::sandbox
