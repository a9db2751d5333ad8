#pragma once
#include <optional>
#include <string>

#include "core/services/account_service.hpp"

namespace tavrel {

// The first document of `user_organisations` whose `user_id` is `userId`, or nothing when the
// user has no membership; fails with the account service's ApiError.
Task<std::optional<json>> firstMembership(AccountService& account, std::string userId);

}  // namespace tavrel
