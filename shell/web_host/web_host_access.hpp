#pragma once
#include <boost/beast/http/fields.hpp>
#include <boost/beast/http/message.hpp>
#include <string>
#include <string_view>

namespace tavrel {

namespace http = boost::beast::http;

// Who may use the web host: only this machine's browser, by the address the server printed.
// A request passes when its Host names the server itself (no DNS rebinding), its Origin, when
// it has one, is the server's own (no cross-site use), and it carries the per-launch token:
// once in the printed address's query, then in a cookie.
class WebHostAccess {
 public:
  enum class Verdict {
    Allowed,
    // The token came in the query: answer with the cookie and a redirect to "/".
    GrantCookie,
    Refused,
  };

  WebHostAccess(unsigned short port, std::string token);

  Verdict check(const http::request_header<>& request) const;
  // The Set-Cookie value that carries the token from now on.
  std::string grantedCookie() const;
  const std::string& token() const { return token_; }

  // 32 random bytes as 64 hex digits.
  static std::string newToken();

 private:
  bool hostAllowed(const http::request_header<>& request) const;
  bool originAllowed(const http::request_header<>& request) const;
  bool hasCookie(const http::request_header<>& request) const;
  // `host` followed by ":" and this server's port.
  std::string withPort(std::string_view host) const;

  unsigned short port_;
  std::string token_;
  std::string cookieName_;  // per port: a browser sends the cookies of 127.0.0.1 to every port
};

}  // namespace tavrel
