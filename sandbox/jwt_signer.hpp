#pragma once
// The short-lived tokens of Appwrite's POST /account/jwts: HS256 over {userId, sessionId, exp},
// with a random key kept in the data folder's database.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/platform/clock.hpp"
#include "sandbox/sqlite_database.hpp"

namespace tavrel::sandbox {

struct JwtClaims {
  std::string userId;
  std::string sessionId;
};

class JwtSigner {
 public:
  static constexpr std::int64_t kLifetimeSeconds = 900;

  JwtSigner(SqliteDatabase& db, const Clock& clock);

  std::string issue(std::string_view userId, std::string_view sessionId) const;
  // The claims of a genuine, unexpired token; otherwise the reason it is refused.
  std::variant<JwtClaims, std::string> verify(std::string_view token) const;
  // A new key: every token issued so far stops verifying.
  void rotateKey();

 private:
  SqliteDatabase& db_;
  const Clock& clock_;
  std::string key_;
};

}  // namespace tavrel::sandbox
