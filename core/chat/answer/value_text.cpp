/*
 * Writes loosely typed JSON values as display text, and picks the first field of a record that
 * yields any.
 */
#include "core/chat/answer/value_text.hpp"

#include "core/base/number_text.hpp"

namespace tavrel {

std::string valueText(const json& value) {
  switch (value.type()) {
    case json::value_t::string:
      return value.get<std::string>();
    case json::value_t::number_integer:
      return std::to_string(value.get<std::int64_t>());
    // Kept apart from signed integers so that values above the signed 64-bit maximum do not turn
    // negative.
    case json::value_t::number_unsigned:
      return std::to_string(value.get<std::uint64_t>());
    case json::value_t::number_float:
      return plainNumberText(value.get<double>());
    case json::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    case json::value_t::null:
    case json::value_t::discarded:
      return "";
    default:
      return toJsonText(value);
  }
}

std::string firstNonEmptyText(const json& object, std::initializer_list<std::string_view> names) {
  if (!object.is_object()) return "";
  for (auto name : names) {
    const auto it = object.find(name);
    if (it == object.end()) continue;
    // Emptiness is judged on the text, so null and "" are passed over while 0 and false count, as
    // "0" and "false".
    if (auto text = valueText(*it); !text.empty()) return text;
  }
  return "";
}

}  // namespace tavrel
