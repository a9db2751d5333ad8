#pragma once
// Who calls: the session a request carries (cookie, X-Appwrite-Session, X-Fallback-Cookies, in
// that order), replaced by the user of an X-Appwrite-JWT when one is sent.
#include <optional>
#include <string>

#include "sandbox/account_store.hpp"
#include "sandbox/http_message.hpp"
#include "sandbox/jwt_signer.hpp"

namespace tavrel::sandbox {

struct Caller {
  std::string userId;
  std::string sessionId;
  bool viaJwt = false;
};

class AppwriteAuth {
 public:
  AppwriteAuth(AccountStore& accounts, const JwtSigner& jwts, std::string projectId);

  // The signed-in caller, or nullopt for a guest. Throws AppwriteError 401 user_jwt_invalid for a
  // JWT that is forged, malformed or expired; a JWT of a deleted session counts as a guest.
  std::optional<Caller> caller(const Request& request) const;
  // The caller of a JWT alone, nullopt when it is missing, invalid or its session has ended.
  std::optional<Caller> jwtCaller(const Request& request) const;

  const std::string& cookieName() const { return cookieName_; }

 private:
  std::optional<Caller> sessionCaller(const Request& request) const;
  std::optional<std::string> sessionValueOf(const Request& request) const;

  AccountStore& accounts_;
  const JwtSigner& jwts_;
  std::string cookieName_;
};

}  // namespace tavrel::sandbox
