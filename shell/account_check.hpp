#pragma once
#include <string>

namespace tavrel {

// --check: signs in with `email` and `password` through the core against the configured
// services, reads the identity and organisation, and writes and reads back a setting.
// Returns the exit status (0 when everything worked).
int runAccountCheck(const std::string& email, std::string password);

}  // namespace tavrel
