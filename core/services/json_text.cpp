/*
 * Turns JSON values into text and back, and looks up members without throwing when the text is
 * malformed or a member is missing or of another type.
 */
#include "core/services/json_text.hpp"

namespace tavrel {

std::string toJsonText(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

std::string toJsonText(const ordered_json& value) {
  return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// The text "null" gives a value holding null, which differs from the nothing given for malformed
// text.
std::optional<json> parseJson(std::string_view text) {
  auto value = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

json parseJsonObjectOrEmpty(std::string_view text) {
  auto value = parseJson(text);
  return value && value->is_object() ? std::move(*value) : json::object();
}

// The pointer leads into `object` and is valid only while that lives unchanged.
const json* firstPresent(const json& object, std::initializer_list<std::string_view> names) {
  if (!object.is_object()) return nullptr;
  for (auto name : names) {
    auto it = object.find(name);
    if (it != object.end() && !it->is_null()) return &*it;
  }
  return nullptr;
}

std::optional<std::string> stringField(const json& object, std::string_view name) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace tavrel
