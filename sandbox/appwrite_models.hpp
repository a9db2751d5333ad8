#pragma once
// Appwrite's response models, field for field as a 1.5 server writes them.
#include "sandbox/account_store.hpp"
#include "sandbox/document_store.hpp"
#include "sandbox/json.hpp"

namespace tavrel::sandbox {

Json userModel(const UserRecord& user);
Json sessionModel(const SessionRecord& session);
// The system fields followed by the document's own fields at top level.
Json documentModel(const StoredDocument& document);

}  // namespace tavrel::sandbox
