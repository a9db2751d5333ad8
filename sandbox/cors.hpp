#pragma once
// Cross-origin access for the web host (http://127.0.0.1 or http://localhost, any port) and the
// desktop web view (tavrel://localhost), with credentials.
#include <string_view>

#include "sandbox/http_message.hpp"

namespace tavrel::sandbox {

bool isAllowedOrigin(std::string_view origin);
// Adds the CORS answer headers when the request's Origin is allowed.
void addCorsHeaders(const Request& request, Response& response);
// The answer to an OPTIONS preflight (204), before addCorsHeaders.
Response preflightResponse(const Request& request);

}  // namespace tavrel::sandbox
