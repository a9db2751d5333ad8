#pragma once
// The JSON vocabulary of the sandbox: field order is kept, so bodies read like the real services'.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tavrel::sandbox {

using Json = nlohmann::ordered_json;

// JSON text of `value`; text that is not valid UTF-8 is replaced instead of failing the answer.
inline std::string toText(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The JSON value of a request body; discarded when it is not JSON or nests deeper than
// writing and comparing values can safely recurse.
inline Json parseBody(std::string_view text) {
  constexpr int kMaxDepth = 128;
  bool tooDeep = false;
  auto value = Json::parse(
      text, [&](int depth, Json::parse_event_t, Json&) { return !(tooDeep = tooDeep || depth > kMaxDepth); },
      false);
  return tooDeep ? Json(Json::value_t::discarded) : value;
}

}  // namespace tavrel::sandbox
