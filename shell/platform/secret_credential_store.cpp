/*
 * Keeps credentials in the Secret Service through libsecret's blocking calls and moves to a memory
 * store at the first error. load, save and remove share one pattern: try the service, and on an
 * error call fallBack and repeat the operation on memory_. The inMemory_ flag is not reset, so
 * from then on the service is not asked again, and load finds only what was saved in memory since.
 */
#include "shell/platform/secret_credential_store.hpp"

#include <libsecret/secret.h>

#include <memory>

#include "core/platform/log.hpp"

namespace tavrel {
namespace {

const SecretSchema* schema() {
  static const SecretSchema s = {
      "org.tavrelbi.agent", SECRET_SCHEMA_NONE, {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}}};
  return &s;
}

struct ErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using Error = std::unique_ptr<GError, ErrorFree>;

}  // namespace

void SecretCredentialStore::fallBack(const char* operation, const std::string& reason) {
  if (inMemory_) return;
  inMemory_ = true;
  log::warn(std::string("No Secret Service could ") + operation + " a credential (" + reason +
            "); credentials are kept in memory for this run only");
}

std::optional<std::string> SecretCredentialStore::load(const std::string& name) {
  if (!inMemory_) {
    GError* raw = nullptr;
    gchar* value = secret_password_lookup_sync(schema(), nullptr, &raw, "name", name.c_str(), nullptr);
    Error error(raw);
    if (!error) {
      // No error and no value means the name is not stored, which is an answer and no reason to
      // fall back.
      if (!value) return std::nullopt;
      std::string result(value);
      // libsecret's own free function wipes the secret before releasing it.
      secret_password_free(value);
      return result;
    }
    fallBack("read", error->message);
  }
  return memory_.load(name);
}

void SecretCredentialStore::save(const std::string& name, const std::string& value) {
  if (!inMemory_) {
    GError* raw = nullptr;
    const auto label = "Tavrel Agent: " + name;
    secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), nullptr,
                               &raw, "name", name.c_str(), nullptr);
    Error error(raw);
    if (!error) return;
    fallBack("store", error->message);
  }
  memory_.save(name, value);
}

void SecretCredentialStore::remove(const std::string& name) {
  if (!inMemory_) {
    GError* raw = nullptr;
    secret_password_clear_sync(schema(), nullptr, &raw, "name", name.c_str(), nullptr);
    Error error(raw);
    if (!error) return;
    fallBack("remove", error->message);
  }
  memory_.remove(name);
}

}  // namespace tavrel
