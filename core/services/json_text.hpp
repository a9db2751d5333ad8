#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

// JSON text of a value; invalid UTF-8 inside strings becomes U+FFFD instead of failing.
inline std::string toJsonText(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

inline std::string toJsonText(const ordered_json& value) {
  return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// The decoded value, or nothing when `text` is not JSON.
inline std::optional<json> parseJson(std::string_view text) {
  auto value = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

// The decoded value when `text` is a JSON object, else an empty object.
inline json parseJsonObjectOrEmpty(std::string_view text) {
  auto value = parseJson(text);
  return value && value->is_object() ? std::move(*value) : json::object();
}

// The first member of `object` among `names` that is present and not null, else null.
inline const json* firstPresent(const json& object, std::initializer_list<std::string_view> names) {
  if (!object.is_object()) return nullptr;
  for (auto name : names) {
    auto it = object.find(name);
    if (it != object.end() && !it->is_null()) return &*it;
  }
  return nullptr;
}

// `object[name]` when it is a string, else nothing.
inline std::optional<std::string> stringField(const json& object, std::string_view name) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace tavrel
