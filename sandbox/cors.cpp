#include "sandbox/cors.hpp"

#include <algorithm>

namespace tavrel::sandbox {
namespace {

bool isPort(std::string_view text) {
  return !text.empty() && text.size() <= 5 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool isAllowedOrigin(std::string_view origin) {
  if (origin == "tavrel://localhost") return true;
  for (std::string_view host : {"http://127.0.0.1", "http://localhost"}) {
    if (!origin.starts_with(host)) continue;
    const auto rest = origin.substr(host.size());
    if (rest.empty() || (rest.front() == ':' && isPort(rest.substr(1)))) return true;
  }
  return false;
}

void addCorsHeaders(const Request& request, Response& response) {
  const auto origin = request.header("Origin");
  response.headers.emplace_back("Vary", "Origin");
  if (!isAllowedOrigin(origin)) return;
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
