#pragma once
// Documents of Appwrite collections, each a JSON object of fields, in SQLite. A collection
// exists once a document is written to it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/json.hpp"
#include "sandbox/sqlite_database.hpp"

namespace tavrel::sandbox {

struct StoredDocument {
  std::string databaseId;
  std::string collectionId;
  std::string id;
  Json data = Json::object();
  Json permissions = Json::array();
  std::string createdBy;  // the user who created it
  std::int64_t createdMs = 0;
  std::int64_t updatedMs = 0;
};

// Appwrite's default when a document is created without permissions: all rights to its creator.
Json ownerPermissions(std::string_view userId);

class DocumentStore {
 public:
  explicit DocumentStore(SqliteDatabase& db);

  // In the order they were created.
  std::vector<StoredDocument> list(std::string_view databaseId, std::string_view collectionId) const;
  std::optional<StoredDocument> get(std::string_view databaseId, std::string_view collectionId,
                                    std::string_view id) const;
  // False when the collection already holds a document with that id.
  bool insert(const StoredDocument& document);
  void update(const StoredDocument& document);
  bool remove(std::string_view databaseId, std::string_view collectionId, std::string_view id);
  // The organisation ids of the user's `user_organisations` memberships.
  std::vector<std::string> organisationsOf(std::string_view databaseId, std::string_view userId) const;

 private:
  SqliteDatabase& db_;
};

}  // namespace tavrel::sandbox
