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

}  // namespace tavrel::sandbox
