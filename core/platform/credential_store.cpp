/*
 * Keeps secrets in an in-process map: saving under an existing name replaces the value, and
 * loading an unknown name gives nothing.
 */
#include "core/platform/credential_store.hpp"

namespace tavrel {

std::optional<std::string> MemoryCredentialStore::load(const std::string& name) {
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void MemoryCredentialStore::save(const std::string& name, const std::string& value) {
  values_[name] = value;
}

void MemoryCredentialStore::remove(const std::string& name) {
  values_.erase(name);
}

}  // namespace tavrel
