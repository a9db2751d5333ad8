#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

// JSON text of a value; invalid UTF-8 inside strings becomes U+FFFD instead of failing.
std::string toJsonText(const json& value);
std::string toJsonText(const ordered_json& value);
// The decoded value, or nothing when `text` is not JSON.
std::optional<json> parseJson(std::string_view text);
// The decoded value when `text` is a JSON object, else an empty object.
json parseJsonObjectOrEmpty(std::string_view text);

// The first member of `object` among `names` that is present and not null, else null.
const json* firstPresent(const json& object, std::initializer_list<std::string_view> names);
// `object[name]` when it is a string, else nothing.
std::optional<std::string> stringField(const json& object, std::string_view name);

}  // namespace tavrel
