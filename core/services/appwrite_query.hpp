#pragma once
#include <string>
#include <string_view>

#include "core/base/json_text.hpp"

namespace tavrel::appwrite_query {

// Queries in the JSON form of Appwrite 1.5+ servers.
std::string equal(std::string_view attribute, json values);
std::string limit(int count);
std::string orderDesc(std::string_view attribute);

}  // namespace tavrel::appwrite_query
