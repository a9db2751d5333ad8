/*
 * Creates the documents that make up a workspace: an organisation, and a membership document
 * linking each user to it. addWorkspace writes both for the owner, while addMember extends an
 * existing organisation. Both go through one helper that fills in the database, permissions and
 * times.
 */
#include "sandbox/workspace_records.hpp"

#include "sandbox/appwrite_ids.hpp"
#include "sandbox/time_text.hpp"

namespace tavrel::sandbox {
namespace {

// `owner` is the user the document belongs to and whose permissions it gets; for a membership that
// is the member, not the organisation's owner.
void addDocument(const SandboxServices& services, const UserRecord& owner, const std::string& collection,
                 const std::string& id, Json data) {
  StoredDocument document{services.options.databaseId, collection, id, std::move(data),
                          ownerPermissions(owner.id),  owner.id};
  // Both times come from one clock reading, so a new document shows equal creation and update
  // times.
  document.createdMs = document.updatedMs = services.clock.nowMs();
  services.documents.insert(document);
}

}  // namespace

std::string addWorkspace(const SandboxServices& services, const UserRecord& owner,
                         std::string_view organisationName) {
  const auto now = isoUtcDate(services.clock.nowMs());
  // Made before either document, because the membership has to refer to the same id that the
  // organisation is stored under.
  const auto organisationId = uniqueId(services.clock);
  addDocument(services, owner, "organisations", organisationId,
              Json{{"name", organisationName},
                   {"email", owner.email},
                   {"plan", "free"},
                   {"status", "active"},
                   {"created_at", now}});
  addDocument(services, owner, "user_organisations", uniqueId(services.clock),
              Json{{"user_id", owner.id},
                   {"organisation_id", organisationId},
                   {"email", owner.email},
                   {"organisation_name", organisationName},
                   {"role", "owner"},
                   {"subscription", "free"},
                   {"account_status", "active"},
                   {"created_at", now}});
  return organisationId;
}

// Returns false and writes nothing when the organisation doesn't exist.
bool addMember(const SandboxServices& services, const UserRecord& member, const std::string& organisationId,
               const std::string& role) {
  auto organisation = services.documents.get(services.options.databaseId, "organisations", organisationId);
  if (!organisation) return false;
  const auto roleOf = "user:" + member.id;
  // The organisation document carries its own permissions, so the membership alone wouldn't open
  // it. For a member with id "u1" this adds read("user:u1"), and owners and admins also get
  // update("user:u1").
  organisation->permissions.push_back("read(\"" + roleOf + "\")");
  if (role == "owner" || role == "admin") organisation->permissions.push_back("update(\"" + roleOf + "\")");
  // `organisation` is a local copy, so the added permissions take effect only through this update.
  services.documents.update(*organisation);
  addDocument(services, member, "user_organisations", uniqueId(services.clock),
              Json{{"user_id", member.id},
                   {"organisation_id", organisationId},
                   {"email", member.email},
                   {"organisation_name", organisation->data.value("name", "")},
                   {"role", role},
                   {"subscription", "free"},
                   {"account_status", "active"},
                   {"created_at", isoUtcDate(services.clock.nowMs())}});
  return true;
}

}  // namespace tavrel::sandbox
