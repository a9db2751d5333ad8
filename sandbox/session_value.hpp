#pragma once
// The session credential as Appwrite hands it to clients: Base64 of {"id":userId,"secret":…},
// carried in the a_session_<project> cookie, the X-Appwrite-Session header or the JSON of the
// X-Fallback-Cookies header.
#include <optional>
#include <string>
#include <string_view>

#include "sandbox/json.hpp"

namespace tavrel::sandbox {

struct SessionValue {
  std::string userId;
  std::string secret;
};

// A fresh secret for a session of `userId`. Its value always holds a "/" (which PHP's encoder
// writes as "\/"), so a client must read X-Fallback-Cookies as JSON, never as plain text.
std::string newSessionSecret(std::string_view userId);
std::string encodeSessionValue(std::string_view userId, std::string_view secret);
std::optional<SessionValue> decodeSessionValue(std::string_view text);

// JSON text as PHP's json_encode writes it: "/" escaped as "\/".
std::string phpJsonText(const Json& value);
// The value of the cookie `name` in a Cookie header.
std::optional<std::string> cookieValue(std::string_view cookieHeader, std::string_view name);

}  // namespace tavrel::sandbox
