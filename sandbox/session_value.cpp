#include "sandbox/session_value.hpp"

#include "core/platform/base64.hpp"
#include "sandbox/secrets.hpp"

namespace tavrel::sandbox {

std::string newSessionSecret(std::string_view userId) {
  auto secret = hexText(randomBytes(64));
  // Base64 of ASCII text has a "/" exactly where the third byte of a group is "?"; the secret
  // starts after {"id":"<userId>","secret":" in the encoded JSON.
  const auto start =
      std::string_view(R"({"id":")").size() + userId.size() + std::string_view(R"(","secret":")").size();
  secret[(5 - start % 3) % 3] = '?';
  return secret;
}

std::string encodeSessionValue(std::string_view userId, std::string_view secret) {
  return base64Encode(phpJsonText(Json{{"id", userId}, {"secret", secret}}));
}

std::optional<SessionValue> decodeSessionValue(std::string_view text) {
  const auto decoded = base64Decode(text);
  if (!decoded) return std::nullopt;
  const auto value = Json::parse(*decoded, nullptr, false);
  if (!value.is_object() || !value.value("id", Json()).is_string() ||
      !value.value("secret", Json()).is_string())
    return std::nullopt;
  SessionValue session{value["id"].get<std::string>(), value["secret"].get<std::string>()};
  if (session.userId.empty() || session.secret.empty()) return std::nullopt;
  return session;
}

std::string phpJsonText(const Json& value) {
  // A "/" can only stand inside a JSON string, so escaping every one keeps the text valid.
  std::string out;
  for (char c : toText(value)) {
    if (c == '/') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::optional<std::string> cookieValue(std::string_view cookieHeader, std::string_view name) {
  while (!cookieHeader.empty()) {
    const auto end = cookieHeader.find(';');
    auto pair = cookieHeader.substr(0, end);
    cookieHeader = end == std::string_view::npos ? std::string_view{} : cookieHeader.substr(end + 1);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    const auto equals = pair.find('=');
    if (equals != std::string_view::npos && pair.substr(0, equals) == name)
      return std::string(pair.substr(equals + 1));
  }
  return std::nullopt;
}

}  // namespace tavrel::sandbox
