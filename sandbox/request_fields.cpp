/*
 * Reads text fields of a JSON body, with textParam built on optionalTextParam so that both refuse
 * a wrong type alike.
 */
#include "sandbox/request_fields.hpp"

#include "sandbox/appwrite_error.hpp"

namespace tavrel::sandbox {

std::optional<std::string> optionalTextParam(const Json& body, const std::string& name) {
  const auto it = body.find(name);
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw invalidArgument("Invalid `" + name + "` param: Value must be a valid string");
  return it->get<std::string>();
}

std::string textParam(const Json& body, const std::string& name) {
  auto value = optionalTextParam(body, name);
  // Null counts as missing here, while an empty text passes.
  if (!value) throw missingParam(name);
  return *value;
}

}  // namespace tavrel::sandbox
