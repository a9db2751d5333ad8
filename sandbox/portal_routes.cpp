/*
 * Answers GET requests under /portal/ with one fixed HTML page; the handler ignores the request,
 * so the path below the prefix makes no difference to the result.
 */
#include "sandbox/portal_routes.hpp"

namespace tavrel::sandbox {
namespace {

constexpr std::string_view kPage =
    "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Tavrel portal "
    "(sandbox)</title></head>"
    "<body><h1>Tavrel portal</h1><p>This is the sandbox's stand-in for the web portal.</p></body></html>\n";

Task<Response> portalPage(Request&) {
  co_return Response::text(http::status::ok, std::string(kPage), "text/html; charset=utf-8");
}

}  // namespace

void addPortalRoutes(Router& router) {
  router.add(http::verb::get, "/portal/*", portalPage);
}

}  // namespace tavrel::sandbox
