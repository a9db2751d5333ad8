#pragma once
// What every /v1 route does first, as an Appwrite server does: check the project, refuse
// writes from unknown origins, find the caller; and answer an AppwriteError in Appwrite's shape.
#include <functional>
#include <optional>

#include "sandbox/router.hpp"
#include "sandbox/sandbox_services.hpp"

namespace tavrel::sandbox {

using AppwriteHandler = std::function<Response(Request&, const std::optional<Caller>&)>;

Handler appwriteRoute(const SandboxServices& services, AppwriteHandler handler);
// The answer to a /v1 path no route serves.
Response appwriteRouteNotFound();
// The request's JSON object body ({} when empty); throws AppwriteError 400 otherwise.
Json appwriteBody(const Request& request);

}  // namespace tavrel::sandbox
