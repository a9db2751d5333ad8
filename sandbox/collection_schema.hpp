#pragma once
// The project's Appwrite set-up (deploy/appwrite/appwrite.json, built in): its collections,
// their attributes and permissions, and Appwrite's checks of queries and document data
// against them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/document_query.hpp"
#include "sandbox/json.hpp"

namespace tavrel::sandbox {

struct AttributeSchema {
  std::string key;
  std::string type;  // "string", "integer", "double", "boolean"
  bool required = false;
  bool array = false;
  std::int64_t size = 0;  // longest string
};

struct CollectionSchema {
  std::string id;
  std::vector<std::string> permissions;  // collection-level, e.g. create("users")
  bool documentSecurity = false;         // document permissions count as well
  std::vector<AttributeSchema> attributes;

  const AttributeSchema* attribute(std::string_view key) const;
};

class ProjectSchema {
 public:
  // Reads the Appwrite CLI's appwrite.json form; throws std::invalid_argument naming what is wrong.
  static ProjectSchema parse(const Json& description);
  // The set-up shipped with the project.
  static const ProjectSchema& shipped();

  const CollectionSchema* collection(std::string_view id) const;

 private:
  std::vector<CollectionSchema> collections_;
};

// Throws AppwriteError 400 general_query_invalid for a filter or order on an attribute the
// collection does not have.
void checkQueryAttributes(const CollectionSchema& collection, const DocumentQuery& query);

// Throws AppwriteError 400 document_invalid_structure for an attribute the collection does not
// have or a value of the wrong type or size, and, when the document is whole (a creation or the
// result of an update), for a required attribute that is missing.
void checkDocumentData(const CollectionSchema& collection, const Json& data, bool whole);

}  // namespace tavrel::sandbox
