/*
 * Turns the query strings of a list request into a DocumentQuery and applies it to documents held
 * in memory. parseDocumentQueries throws a 400 error at the first bad text; applyDocumentQuery
 * filters, sorts, counts and then cuts out the page. It expects the documents in creation order,
 * since their positions decide ties.
 */
#include "sandbox/document_query.hpp"

#include <algorithm>

#include "sandbox/appwrite_error.hpp"

namespace tavrel::sandbox {
namespace {

constexpr std::int64_t kMaxLimit = 5000;

AppwriteError invalidQuery(const std::string& detail) {
  return AppwriteError(400, "general_query_invalid", "Invalid query: " + detail);
}

std::size_t countValue(const Json& query, const std::string& method, std::int64_t minimum) {
  const auto& values = query["values"];
  if (values.size() != 1 || !values[0].is_number_integer())
    throw invalidQuery(method + " takes one whole number");
  const auto value = values[0].get<std::int64_t>();
  // The range is checked before the cast, so a negative number cannot wrap into a huge count. The
  // minimum is 1 for limit and 0 for offset.
  if (value < minimum || value > kMaxLimit)
    throw invalidQuery(method + " must be between " + std::to_string(minimum) + " and " +
                       std::to_string(kMaxLimit));
  return static_cast<std::size_t>(value);
}

std::string attributeOf(const Json& query, const std::string& method, bool required) {
  const auto it = query.find("attribute");
  if (it == query.end() || it->is_null()) {
    if (required) throw invalidQuery(method + " needs an attribute");
    return {};
  }
  if (!it->is_string()) throw invalidQuery("attribute must be a string");
  if (required && it->get<std::string>().empty()) throw invalidQuery(method + " needs an attribute");
  return it->get<std::string>();
}

const Json& fieldOf(const Json& document, const std::string& attribute) {
  // A missing attribute reads as null: equal with a null value matches it, and it sorts like a
  // stored null. The null is static because a reference to it is returned.
  static const Json missing;
  const auto it = document.find(attribute);
  return it == document.end() ? missing : *it;
}

}  // namespace

DocumentQuery parseDocumentQueries(const std::vector<std::string>& queries) {
  DocumentQuery parsed;
  for (const auto& text : queries) {
    // With exceptions off, bad JSON gives a discarded value, which is_object refuses like any
    // other non-object.
    const auto query = Json::parse(text, nullptr, false);
    if (!query.is_object()) throw invalidQuery("Syntax error");
    const auto method = query.find("method");
    if (method == query.end() || !method->is_string()) throw invalidQuery("method must be a string");
    if (query.contains("values") && !query["values"].is_array())
      throw invalidQuery("values must be an array");
    const auto name = method->get<std::string>();
    const Json values = query.value("values", Json::array());
    if (name == "equal") {
      if (values.empty()) throw invalidQuery("equal needs at least one value");
      // Filters add up and must all pass, while the values within one are alternatives. A repeated
      // limit or offset replaces the earlier one.
      parsed.filters.push_back({attributeOf(query, name, true), values});
    } else if (name == "orderAsc" || name == "orderDesc") {
      parsed.orders.push_back({attributeOf(query, name, false), name == "orderDesc"});
    } else if (name == "limit") {
      parsed.limit = countValue(query, name, 1);
    } else if (name == "offset") {
      parsed.offset = countValue(query, name, 0);
    } else {
      throw invalidQuery("Invalid query method: " + name);
    }
  }
  return parsed;
}

std::vector<Json> applyDocumentQuery(const DocumentQuery& query, std::vector<Json> documents,
                                     std::size_t& total) {
  // Positions stand for creation order: the order of an attribute-less sort and of ties.
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < documents.size(); ++i) {
    const bool passes =
        std::all_of(query.filters.begin(), query.filters.end(), [&](const DocumentQuery::Equal& filter) {
          const auto& field = fieldOf(documents[i], filter.attribute);
          return std::find(filter.values.begin(), filter.values.end(), field) != filter.values.end();
        });
    if (passes) positions.push_back(i);
  }
  std::sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
    for (const auto& order : query.orders) {
      // Positions are unique, so an attribute-less order settles the comparison and later orders
      // are not reached.
      if (order.attribute.empty()) return order.descending ? b < a : a < b;
      const auto& left = fieldOf(documents[a], order.attribute);
      const auto& right = fieldOf(documents[b], order.attribute);
      if (left == right) continue;
      return order.descending ? right < left : left < right;
    }
    // Ties stay in creation order even under orderDesc, and the result does not depend on
    // std::sort, which is not stable.
    return a < b;
  });
  total = positions.size();
  std::vector<Json> page;
  // With 30 matches, offset 20 and limit 25, the page holds 10 documents and total is 30; an
  // offset past the end gives an empty page.
  for (std::size_t i = query.offset; i < positions.size() && page.size() < query.limit; ++i)
    page.push_back(std::move(documents[positions[i]]));
  return page;
}

}  // namespace tavrel::sandbox
