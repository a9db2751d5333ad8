#pragma once
// Appwrite list queries in their JSON form ({"method","attribute","values"}): equal (any of
// the values), orderAsc, orderDesc, limit and offset.
#include <cstddef>
#include <string>
#include <vector>

#include "sandbox/json.hpp"

namespace tavrel::sandbox {

struct DocumentQuery {
  struct Equal {
    std::string attribute;
    Json values;
  };
  struct Order {
    std::string attribute;  // empty: creation order
    bool descending = false;
  };
  std::vector<Equal> filters;
  std::vector<Order> orders;
  std::size_t limit = 25;
  std::size_t offset = 0;
};

// Throws AppwriteError 400 general_query_invalid for a query that does not parse or is not
// one of the supported kinds.
DocumentQuery parseDocumentQueries(const std::vector<std::string>& queries);

// The documents (document models, fields at top level) that pass the filters, ordered, after
// offset and limit; `total` receives the count before offset and limit.
std::vector<Json> applyDocumentQuery(const DocumentQuery& query, std::vector<Json> documents,
                                     std::size_t& total);

}  // namespace tavrel::sandbox
