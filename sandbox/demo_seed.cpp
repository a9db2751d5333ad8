#include "sandbox/demo_seed.hpp"

#include "sandbox/appwrite_ids.hpp"
#include "sandbox/time_text.hpp"

namespace tavrel::sandbox {
namespace {

constexpr std::string_view kOrganisationName = "Demo Workspace";

UserRecord demoAccount(const SandboxServices& services, const std::string& password) {
  if (auto user = services.accounts.userByEmail(kDemoEmail)) {
    if (!services.accounts.verifyCredentials(kDemoEmail, password))
      services.accounts.setPassword(user->id, password);
    return *user;
  }
  return services.accounts.create("unique()", kDemoEmail, password, "Demo User");
}

void addDocument(const SandboxServices& services, const UserRecord& owner, const std::string& collection,
                 const std::string& id, Json data) {
  StoredDocument document{services.options.databaseId, collection, id, std::move(data),
                          ownerPermissions(owner.id),  owner.id};
  document.createdMs = document.updatedMs = services.clock.nowMs();
  services.documents.insert(document);
}

}  // namespace

void seedDemo(const SandboxServices& services, const std::string& password) {
  const auto user = demoAccount(services, password);
  if (!services.documents.organisationsOf(services.options.databaseId, user.id).empty()) return;
  const auto now = isoUtcDate(services.clock.nowMs());
  const auto organisationId = uniqueId(services.clock);
  addDocument(services, user, "organisations", organisationId,
              Json{{"name", kOrganisationName},
                   {"email", user.email},
                   {"plan", "free"},
                   {"status", "active"},
                   {"created_at", now}});
  addDocument(services, user, "user_organisations", uniqueId(services.clock),
              Json{{"user_id", user.id},
                   {"organisation_id", organisationId},
                   {"email", user.email},
                   {"organisation_name", kOrganisationName},
                   {"role", "owner"},
                   {"subscription", "free"},
                   {"account_status", "active"},
                   {"created_at", now}});
}

}  // namespace tavrel::sandbox
