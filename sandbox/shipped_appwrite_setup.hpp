#pragma once
// The text of deploy/appwrite/appwrite.json, built into the sandbox.
#include <string_view>

namespace tavrel::sandbox {

extern const std::string_view kShippedAppwriteSetup;

}  // namespace tavrel::sandbox
