#pragma once
// What every Tavrel API route does first: accept only a valid X-Appwrite-JWT of a live session.
#include <functional>
#include <string_view>

#include "sandbox/router.hpp"
#include "sandbox/sandbox_services.hpp"

namespace tavrel::sandbox {

using ApiHandler = std::function<Response(Request&, const Caller&)>;

// 401 {"error":"Unauthorized","code":"unauthorized"} without a valid token; otherwise the
// handler's answer (which may be a stream).
Handler apiRoute(const SandboxServices& services, ApiHandler handler);
// The Tavrel API's error body {"error", "code"?}.
Response apiError(http::status status, std::string_view error, std::string_view code = {});

}  // namespace tavrel::sandbox
