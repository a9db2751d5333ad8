#pragma once
// Reading optional and required text fields of a JSON request body.
#include <optional>
#include <string>

#include "sandbox/json.hpp"

namespace tavrel::sandbox {

// The field's text; nullopt when absent or null. Throws AppwriteError 400 when it is not text.
std::optional<std::string> optionalTextParam(const Json& body, const std::string& name);
// As above, and throws AppwriteError 400 "Param … is not optional." when absent.
std::string textParam(const Json& body, const std::string& name);

}  // namespace tavrel::sandbox
