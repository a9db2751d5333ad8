#pragma once
// Which documents a signed-in user may read and write, so that one organisation's documents
// never reach another organisation's users.
//
// Read: an `organisations` document by its members and its creator; any other document when
// its `user_id`/`userId` is the caller's or its `organisation_id` is one of the caller's
// organisations; documents with neither field by everyone signed in.
// Write: as read, except that an `organisation_id` must be an organisation the caller already
// belongs to or created, so that a membership cannot be granted by writing it.
#include <set>
#include <string>

#include "sandbox/document_store.hpp"

namespace tavrel::sandbox {

class DocumentAccess {
 public:
  DocumentAccess(const DocumentStore& store, std::string databaseId, std::string userId);

  bool canRead(const StoredDocument& document) const;
  // `document` as it would be stored after the write.
  bool canWrite(const StoredDocument& document) const;

 private:
  bool isMember(const std::string& organisationId) const { return organisations_.contains(organisationId); }
  bool createdOrganisation(const std::string& organisationId) const;

  const DocumentStore& store_;
  std::string databaseId_;
  std::string userId_;
  std::set<std::string> organisations_;
};

}  // namespace tavrel::sandbox
