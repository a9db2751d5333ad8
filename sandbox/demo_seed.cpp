#include "sandbox/demo_seed.hpp"

#include "sandbox/workspace_records.hpp"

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

}  // namespace

void seedDemo(const SandboxServices& services, const std::string& password) {
  const auto user = demoAccount(services, password);
  if (!services.documents.organisationsOf(services.options.databaseId, user.id).empty()) return;
  addWorkspace(services, user, kOrganisationName);
}

}  // namespace tavrel::sandbox
