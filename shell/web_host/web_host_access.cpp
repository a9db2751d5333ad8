/*
 * Decides for each request whether it may use the web host, from its Host, Origin, query token and
 * cookie. check runs the address tests first and the token tests after, so a right token under a
 * foreign Host is still refused. The port and token given at construction are the basis of it all;
 * the same token is compared with the query, compared with the cookie and written out by
 * grantedCookie.
 */
#include "shell/web_host/web_host_access.hpp"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <array>
#include <boost/beast/websocket/rfc6455.hpp>
#include <stdexcept>

#include "shell/common/request_text.hpp"

namespace tavrel {
namespace {

// CRYPTO_memcmp takes one length for both sides, so the sizes must match first; its running time
// does not tell how many bytes agreed.
bool sameSecret(std::string_view given, std::string_view secret) {
  return given.size() == secret.size() && CRYPTO_memcmp(given.data(), secret.data(), secret.size()) == 0;
}

}  // namespace

WebHostAccess::WebHostAccess(unsigned short port, std::string token)
    : port_(port), token_(std::move(token)), cookieName_("tavrel_" + std::to_string(port)) {}

std::string WebHostAccess::newToken() {
  std::array<unsigned char, 32> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
    throw std::runtime_error("no random bytes for the web host token");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (auto byte : bytes) {
    // The high half comes first: 0xa7 gives "a", then "7".
    token += kHex[byte >> 4];
    token += kHex[byte & 0xf];
  }
  return token;
}

std::string WebHostAccess::grantedCookie() const {
  return cookieName_ + "=" + token_ + "; Path=/; HttpOnly; SameSite=Strict";
}

bool WebHostAccess::hostAllowed(const http::request_header<>& request) const {
  // A request with no Host or with several is refused, as there would be no single name to judge.
  if (request.count(http::field::host) != 1) return false;
  const auto host = request[http::field::host];
  return host == withPort("127.0.0.1") || host == withPort("localhost");
}

bool WebHostAccess::originAllowed(const http::request_header<>& request) const {
  const auto numeric = withPort("http://127.0.0.1");
  const auto named = withPort("http://localhost");
  // With no Origin field the loop does not run and the request passes; with several, each must
  // match.
  for (auto [field, end] = request.equal_range(http::field::origin); field != end; ++field) {
    const auto origin = field->value();
    if (origin != numeric && origin != named) return false;
  }
  return true;
}

std::string WebHostAccess::withPort(std::string_view host) const {
  std::string address(host);
  address += ':';
  address += std::to_string(port_);
  return address;
}

bool WebHostAccess::hasCookie(const http::request_header<>& request) const {
  auto isOurs = [this](std::string_view cookie) {
    const auto equals = cookie.find('=');
    return equals != std::string_view::npos && cookie.substr(0, equals) == cookieName_ &&
           sameSecret(cookie.substr(equals + 1), token_);
  };
  for (auto [field, end] = request.equal_range(http::field::cookie); field != end; ++field)
    if (firstItem(field->value(), ';', isOurs)) return true;
  return false;
}

WebHostAccess::Verdict WebHostAccess::check(const http::request_header<>& request) const {
  if (!hostAllowed(request) || !originAllowed(request)) return Verdict::Refused;
  // The token is taken from the printed address only, never on an upgrade or a posted form.
  if (request.method() == http::verb::get && !boost::beast::websocket::is_upgrade(request)) {
    auto token = queryValue(splitTarget(request.target()).query, "token");
    // A wrong token here is no refusal yet: the cookie below can still allow the request.
    if (token && sameSecret(*token, token_)) return Verdict::GrantCookie;
  }
  return hasCookie(request) ? Verdict::Allowed : Verdict::Refused;
}

}  // namespace tavrel
