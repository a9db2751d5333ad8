/*
 * Finds out who sent a request. caller lets a token in X-Appwrite-JWT decide alone when there is
 * one, and otherwise goes through sessionCaller, which decodes the text found by sessionValueOf
 * and looks the session up by user and secret. Both ways end in the account store, so a session
 * that is gone there identifies nobody.
 */
#include "sandbox/appwrite_auth.hpp"

#include "sandbox/appwrite_error.hpp"
#include "sandbox/session_value.hpp"

namespace tavrel::sandbox {

AppwriteAuth::AppwriteAuth(AccountStore& accounts, const JwtSigner& jwts, std::string projectId)
    : accounts_(accounts), jwts_(jwts), cookieName_("a_session_" + projectId) {}

std::optional<std::string> AppwriteAuth::sessionValueOf(const Request& request) const {
  const auto cookies = request.header("Cookie");
  // The plain cookie wins over its "_legacy" twin, and an empty one counts as missing, so the
  // search goes on.
  for (const auto& name : {cookieName_, cookieName_ + "_legacy"})
    if (auto value = cookieValue(cookies, name); value && !value->empty())
      return percentDecode(*value, false);
  if (const auto header = request.header("X-Appwrite-Session"); !header.empty()) return std::string(header);
  // Parsing without exceptions turns a missing or broken header into a value that is not an
  // object, which the next check passes over.
  const auto fallback = Json::parse(request.header("X-Fallback-Cookies"), nullptr, false);
  if (fallback.is_object() && fallback.contains(cookieName_) && fallback[cookieName_].is_string())
    return fallback[cookieName_].get<std::string>();
  return std::nullopt;
}

std::optional<Caller> AppwriteAuth::sessionCaller(const Request& request) const {
  const auto text = sessionValueOf(request);
  if (!text) return std::nullopt;
  const auto value = decodeSessionValue(*text);
  if (!value) return std::nullopt;
  const auto session = accounts_.sessionBySecret(value->userId, value->secret);
  if (!session) return std::nullopt;
  return Caller{session->userId, session->id, false};
}

std::optional<Caller> AppwriteAuth::caller(const Request& request) const {
  const auto token = request.header("X-Appwrite-JWT");
  if (token.empty()) return sessionCaller(request);
  auto verified = jwts_.verify(token);
  if (const auto* reason = std::get_if<std::string>(&verified))
    throw AppwriteError(401, "user_jwt_invalid", "Failed to verify JWT. " + *reason);
  const auto& claims = std::get<JwtClaims>(verified);
  const auto session = accounts_.session(claims.sessionId);
  // A verified token is not enough: its session must still exist and belong to the user it names.
  if (!session || session->userId != claims.userId) return std::nullopt;
  return Caller{claims.userId, claims.sessionId, true};
}

std::optional<Caller> AppwriteAuth::jwtCaller(const Request& request) const {
  // Without this check caller would fall back to the cookie session, and a request with no token
  // would be accepted.
  if (request.header("X-Appwrite-JWT").empty()) return std::nullopt;
  try {
    return caller(request);
  } catch (const AppwriteError&) {
    return std::nullopt;
  }
}

}  // namespace tavrel::sandbox
