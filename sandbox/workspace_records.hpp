#pragma once
// A workspace as the client's onboarding makes it: an `organisations` document and the owner's
// `user_organisations` membership.
#include <string>
#include <string_view>

#include "sandbox/sandbox_services.hpp"

namespace tavrel::sandbox {

// Creates both documents for `owner`; returns the organisation's id.
std::string addWorkspace(const SandboxServices& services, const UserRecord& owner,
                         std::string_view organisationName);

// Makes `member` a member of the organisation with `role`: its own `user_organisations` document,
// and on the organisation's document read for every member and update only for an "owner" or an
// "admin". False when there is no such organisation.
bool addMember(const SandboxServices& services, const UserRecord& member, const std::string& organisationId,
               const std::string& role);

}  // namespace tavrel::sandbox
