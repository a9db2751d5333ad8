#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/base/json_text.hpp"

namespace tavrel {

// A value from the service written as text: a text as it stands, a number in plain notation,
// true/false, "" for null and the JSON text of a list or record.
std::string valueText(const json& value);

// The first of `names` in `object` whose value written as text is not empty, else "".
std::string firstNonEmptyText(const json& object, std::initializer_list<std::string_view> names);

}  // namespace tavrel
