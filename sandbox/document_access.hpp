#pragma once
// Who may do what with a document, as Appwrite decides it: the collection's permissions, and
// with document security the document's own (a document created without permissions is its
// creator's alone). The caller's roles are "any", "users" and "user:<id>".
//
// On top, the sandbox keeps one organisation's documents away from others: a document whose
// `organisation_id` is set may be written only by a member of that organisation or by its
// creator, so that a membership cannot be granted by writing it.
#include <set>
#include <string>

#include "sandbox/collection_schema.hpp"
#include "sandbox/document_store.hpp"

namespace tavrel::sandbox {

class DocumentAccess {
 public:
  DocumentAccess(const DocumentStore& store, const CollectionSchema& collection, std::string databaseId,
                 std::string userId);

  bool canCreate() const { return grants(collection_.permissions, "create"); }
  bool canRead(const StoredDocument& document) const { return allows(document, "read"); }
  bool canUpdate(const StoredDocument& document) const { return allows(document, "update"); }
  bool canDelete(const StoredDocument& document) const { return allows(document, "delete"); }
  // `document` as it would be stored after the write.
  bool mayHold(const StoredDocument& document) const;
  // Throws AppwriteError 401 user_unauthorized for a permission naming a role the caller lacks.
  void checkGrantable(const Json& permissions) const;

 private:
  bool allows(const StoredDocument& document, std::string_view action) const;
  bool grants(const std::vector<std::string>& permissions, std::string_view action) const;
  bool hasRole(std::string_view role) const;
  bool isMember(const std::string& organisationId) const { return organisations_.contains(organisationId); }
  bool createdOrganisation(const std::string& organisationId) const;

  const DocumentStore& store_;
  const CollectionSchema& collection_;
  std::string databaseId_;
  std::string userId_;
  std::set<std::string> organisations_;
};

}  // namespace tavrel::sandbox
