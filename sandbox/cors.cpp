/*
 * Decides which origin may read the sandbox's answers from a web view and writes the matching CORS
 * headers.
 */
#include "sandbox/cors.hpp"

namespace tavrel::sandbox {

bool isAllowedOrigin(std::string_view origin) {
  return origin == "tavrel://localhost";
}

void addCorsHeaders(const Request& request, Response& response) {
  const auto origin = request.header("Origin");
  // Added even for a refused origin, so that a cache does not give one origin's answer to another.
  response.headers.emplace_back("Vary", "Origin");
  if (!isAllowedOrigin(origin)) return;
  // Names the origin itself, because browsers reject the wildcard "*" on requests with
  // credentials.
  response.setHeader("Access-Control-Allow-Origin", std::string(origin));
  response.setHeader("Access-Control-Allow-Credentials", "true");
  response.setHeader("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, OPTIONS");
  response.setHeader(
      "Access-Control-Allow-Headers",
      "Content-Type, X-Appwrite-JWT, X-Appwrite-Project, X-Appwrite-Response-Format, "
      "X-Fallback-Cookies, X-Appwrite-Session, Accept, X-SDK-Version, X-SDK-Name, X-SDK-Language, "
      "X-SDK-Platform");
  response.setHeader("Access-Control-Expose-Headers", "X-Fallback-Cookies");
}

Response preflightResponse(const Request& request) {
  auto response = Response::empty(http::status::no_content);
  if (isAllowedOrigin(request.header("Origin"))) response.setHeader("Access-Control-Max-Age", "600");
  return response;
}

}  // namespace tavrel::sandbox
