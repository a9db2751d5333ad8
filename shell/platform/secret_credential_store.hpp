#pragma once
#include <optional>
#include <string>

#include "core/platform/credential_store.hpp"

namespace tavrel {

// The credential store on the Secret Service (libsecret), schema "org.tavrelbi.agent", one item
// per name. When no Secret Service answers, values are kept in memory for this run only: never
// in a plain file.
class SecretCredentialStore final : public CredentialStore {
 public:
  std::optional<std::string> load(const std::string& name) override;
  void save(const std::string& name, const std::string& value) override;
  void remove(const std::string& name) override;

  // True once the Secret Service failed and values live in memory.
  bool inMemory() const { return inMemory_; }

 private:
  void fallBack(const char* operation, const std::string& reason);

  bool inMemory_ = false;
  MemoryCredentialStore memory_;
};

}  // namespace tavrel
