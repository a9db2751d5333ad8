#pragma once
#include <map>
#include <optional>
#include <string>

namespace tavrel {

// The platform's protected store for small secrets (the account service's session fallback).
// Implementations never write a value to a plain file or to the log.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  virtual std::optional<std::string> load(const std::string& name) = 0;
  virtual void save(const std::string& name, const std::string& value) = 0;
  virtual void remove(const std::string& name) = 0;
};

// Keeps values for the life of the process only.
class MemoryCredentialStore final : public CredentialStore {
 public:
  std::optional<std::string> load(const std::string& name) override;
  void save(const std::string& name, const std::string& value) override;
  void remove(const std::string& name) override;

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace tavrel
