#pragma once
// Cross-origin access, with credentials, for the desktop web view (tavrel://localhost) only: the
// one client platform registered here. A page on a web host's loopback origin is refused, as a
// real Appwrite project or API refuses an origin nobody registered, so the web host must carry
// its calls itself.
#include <string_view>

#include "sandbox/http_message.hpp"

namespace tavrel::sandbox {

bool isAllowedOrigin(std::string_view origin);
// Adds the CORS answer headers when the request's Origin is allowed.
void addCorsHeaders(const Request& request, Response& response);
// The answer to an OPTIONS preflight (204), before addCorsHeaders.
Response preflightResponse(const Request& request);

}  // namespace tavrel::sandbox
