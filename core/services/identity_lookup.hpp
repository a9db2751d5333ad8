#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "core/platform/clock.hpp"
#include "core/services/account_service.hpp"

namespace tavrel {

struct Identity {
  std::string userId;  // empty when nobody is signed in
  std::optional<std::string> organisationId;
  std::int64_t obtainedAtMs = 0;
};

struct WorkspaceRecord {
  std::string userId;
  std::string email;
  std::string organisationId;               // empty when there is none or it could not be read
  std::optional<ApiError> membershipError;  // why it could not be read
};

struct KnowledgeBaseRecord {
  std::string userId;
  std::optional<std::string> datasetId;
  std::optional<std::string> apiKey;
  std::optional<std::string> name;
  std::optional<json> maxDocuments;
};

// Logs a lookup that failed for another reason than an absence (status and type only: the
// message may quote what was sent).
void logFailedLookup(std::string_view what, const ApiError& error);

// Who is signed in and in which organisation, with a 600000 ms in-memory cache. None of these
// operations fails: a missing session gives an empty user id, a failed membership read no
// organisation; a failed read is logged and never cached, so the next call asks again.
class IdentityLookup {
 public:
  static constexpr std::int64_t kIdentityLifetimeMs = 600000;

  IdentityLookup(AccountService& account, Clock& clock) : account_(account), clock_(clock) {}

  Task<Identity> currentIdentity();
  Task<std::string> currentUserId();
  Task<std::optional<std::string>> organisationIdOf(std::optional<std::string> userId = std::nullopt);
  // Forgets the identity; a lookup still on its way keeps no record of what it finds.
  void clearIdentityCache() {
    cached_.reset();
    ++clears_;
  }
  Task<std::optional<WorkspaceRecord>> lookupWorkspace();
  Task<std::optional<KnowledgeBaseRecord>> loadKnowledgeBaseRecord();

 private:
  // The organisation, or absent when the user has none; fails with the service's ApiError.
  Task<std::optional<std::string>> membershipOf(std::string userId);

  AccountService& account_;
  Clock& clock_;
  std::optional<Identity> cached_;
  std::uint64_t clears_ = 0;  // how often the cache was cleared
};

}  // namespace tavrel
