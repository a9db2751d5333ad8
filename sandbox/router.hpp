#pragma once
// Routes by method and path pattern. A pattern's segments are literal or "{name}" (one decoded
// segment, handed to the handler as a path parameter); a last segment "*" matches any rest.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/http_message.hpp"

namespace tavrel::sandbox {

using Handler = std::function<Task<Response>(Request&)>;

class Router {
 public:
  void add(http::verb method, std::string_view pattern, Handler handler);
  // The handler of the first route that matches, with the path parameters set on the request;
  // null when no route matches.
  const Handler* match(Request& request) const;

 private:
  struct Route {
    http::verb method;
    std::vector<std::string> segments;
    Handler handler;
  };
  std::vector<Route> routes_;
};

// The path split at "/" into percent-decoded segments ("/a/b%2Fc" gives "a", "b/c").
std::vector<std::string> pathSegments(std::string_view path);

}  // namespace tavrel::sandbox
