/*
 * Builds single queries as JSON text, using ordered_json so that the keys keep the order written
 * here.
 */
#include "core/services/appwrite_query.hpp"

namespace tavrel::appwrite_query {

std::string equal(std::string_view attribute, json values) {
  // The values must be a list, so a lone "a" becomes ["a"], while an array passes unchanged.
  if (!values.is_array()) values = json::array({std::move(values)});
  ordered_json query{{"method", "equal"}, {"attribute", attribute}, {"values", std::move(values)}};
  return toJsonText(query);
}

std::string limit(int count) {
  return toJsonText(ordered_json{{"method", "limit"}, {"values", {count}}});
}

std::string orderDesc(std::string_view attribute) {
  return toJsonText(ordered_json{{"method", "orderDesc"}, {"attribute", attribute}});
}

}  // namespace tavrel::appwrite_query
