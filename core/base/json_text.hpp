#pragma once
#include <cstddef>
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

// How deeply the arrays and records of one document from outside may nest. Answers nest a few
// levels; copying, comparing and writing a value recurse once per level, so a bound keeps them
// far from the end of the stack. The service refuses bodies nested deeper than this, and every
// value read here is sent or stored again inside at most one more level.
inline constexpr std::size_t kMaxJsonDepth = 128;

namespace json_detail {

// Builds the value as json::parse does, and gives up at the first array or record nested deeper
// than kMaxJsonDepth, before building it.
class BoundedJsonBuilder {
 public:
  explicit BoundedJsonBuilder(json& root) : dom_(root, /*allow_exceptions=*/false) {}

  bool null() { return dom_.null(); }
  bool boolean(bool value) { return dom_.boolean(value); }
  bool number_integer(json::number_integer_t value) { return dom_.number_integer(value); }
  bool number_unsigned(json::number_unsigned_t value) { return dom_.number_unsigned(value); }
  bool number_float(json::number_float_t value, const json::string_t& text) {
    return dom_.number_float(value, text);
  }
  bool string(json::string_t& value) { return dom_.string(value); }
  bool binary(json::binary_t& value) { return dom_.binary(value); }
  bool start_object(std::size_t size) { return ++depth_ <= kMaxJsonDepth && dom_.start_object(size); }
  bool key(json::string_t& name) { return dom_.key(name); }
  bool end_object() { return --depth_, dom_.end_object(); }
  bool start_array(std::size_t size) { return ++depth_ <= kMaxJsonDepth && dom_.start_array(size); }
  bool end_array() { return --depth_, dom_.end_array(); }
  template <typename Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
    return dom_.parse_error(position, token, error);
  }

 private:
  nlohmann::detail::json_sax_dom_parser<json> dom_;
  std::size_t depth_ = 0;
};

}  // namespace json_detail

// The decoded value, or nothing when `text` is not JSON or nests deeper than kMaxJsonDepth.
// Every JSON document from outside (service answers, stream payloads, stored caches, the
// view's messages) is read through here.
inline std::optional<json> parseJson(std::string_view text) {
  json value;
  json_detail::BoundedJsonBuilder builder(value);
  if (!json::sax_parse(text.begin(), text.end(), &builder)) return std::nullopt;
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
