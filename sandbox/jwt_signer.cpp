/*
 * Issues and checks HS256 tokens with a single key that is held in memory and mirrored in the
 * database's meta table. The constructor loads that key, or makes one when none is stored, so
 * tokens outlive a restart but not a rotateKey. verify works on the text that issue signed, header
 * and payload joined by a dot, and reads the claims only once the signature matches.
 */
#include "sandbox/jwt_signer.hpp"

#include "core/platform/base64.hpp"
#include "sandbox/json.hpp"
#include "sandbox/secrets.hpp"

namespace tavrel::sandbox {
namespace {

constexpr std::string_view kKeyName = "jwt_key";

}  // namespace

JwtSigner::JwtSigner(SqliteDatabase& db, const Clock& clock) : db_(db), clock_(clock) {
  if (auto stored = db_.meta(kKeyName); stored && !stored->empty())
    key_ = *stored;
  else
    rotateKey();
}

void JwtSigner::rotateKey() {
  // The key is the 64-character hex text itself, not the 32 bytes behind it; issue and verify both
  // pass it to the HMAC in that form.
  key_ = hexText(randomBytes(32));
  db_.setMeta(kKeyName, key_);
}

std::string JwtSigner::issue(std::string_view userId, std::string_view sessionId) const {
  const Json header{{"typ", "JWT"}, {"alg", "HS256"}};
  // exp is in whole seconds: at 5,000,400 ms it is 5000 + 900 = 5900.
  const Json payload{
      {"userId", userId}, {"sessionId", sessionId}, {"exp", clock_.nowMs() / 1000 + kLifetimeSeconds}};
  const auto signingInput = base64UrlEncode(toText(header)) + "." + base64UrlEncode(toText(payload));
  return signingInput + "." + base64UrlEncode(hmacSha256(key_, signingInput));
}

std::variant<JwtClaims, std::string> JwtSigner::verify(std::string_view token) const {
  const auto firstDot = token.find('.');
  const auto lastDot = token.rfind('.');
  // Fewer than two dots means there are not three parts. The check also keeps the length computed
  // for the payload below from wrapping around.
  if (firstDot == std::string_view::npos || firstDot == lastDot) return std::string("Invalid token");
  const auto signingInput = token.substr(0, lastDot);
  const auto signature = base64UrlDecode(token.substr(lastDot + 1));
  const auto header = base64UrlDecode(token.substr(0, firstDot));
  const auto payload = base64UrlDecode(token.substr(firstDot + 1, lastDot - firstDot - 1));
  if (!signature || !header || !payload) return std::string("Invalid token");
  const auto headerJson = Json::parse(*header, nullptr, false);
  // A header that names another algorithm is refused, whatever its signature.
  if (!headerJson.is_object() || headerJson.value("alg", Json()) != "HS256")
    return std::string("Invalid token");
  if (!equalSecrets(*signature, hmacSha256(key_, signingInput))) return std::string("Invalid signature");
  const auto claims = Json::parse(*payload, nullptr, false);
  // The types are checked here so that the get calls below cannot throw.
  if (!claims.is_object() || !claims.value("exp", Json()).is_number_integer() ||
      !claims.value("userId", Json()).is_string() || !claims.value("sessionId", Json()).is_string())
    return std::string("Invalid token");
  // The token is already refused in the second that exp names.
  if (claims["exp"].get<std::int64_t>() <= clock_.nowMs() / 1000) return std::string("Expired token");
  return JwtClaims{claims["userId"].get<std::string>(), claims["sessionId"].get<std::string>()};
}

}  // namespace tavrel::sandbox
