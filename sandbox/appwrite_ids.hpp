#pragma once
// Appwrite's ids: "unique()" asks the server for one; chosen ids follow Appwrite's rules.
#include <string>
#include <string_view>

#include "core/platform/clock.hpp"

namespace tavrel::sandbox {

// 20 lower-case hex characters: seconds, microseconds and random digits, like ID.unique().
std::string uniqueId(const Clock& clock);
// a-z, A-Z, 0-9, '.', '-', '_'; at most 36 characters; not starting with a special character.
bool isValidId(std::string_view id);
// The id to use for a requested one ("unique()" or a valid id); throws AppwriteError
// general_argument_invalid naming `param` otherwise.
std::string resolveId(std::string_view requested, const std::string& param, const Clock& clock);

}  // namespace tavrel::sandbox
