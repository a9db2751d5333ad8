#pragma once
#include <stdexcept>
#include <vector>

#include "core/services/identity_lookup.hpp"
#include "core/services/service_client.hpp"

namespace tavrel {

// One element of the `integrations_config` list: the fields of other writers (and of future
// versions) are kept as they are, in their order, when a writer changes the list.
using IntegrationEntry = ordered_json;

inline constexpr const char* kIntegrationsConfigKey = "integrations_config";

// The stored configuration exists but holds no readable list: a writer must not replace it.
class IntegrationsConfigUnreadable : public ShownFailure {
 public:
  IntegrationsConfigUnreadable()
      : ShownFailure("The saved integrations configuration could not be read, so it was left unchanged.") {}
};

// The list as the readers take it: by user, organisation (when known) and key, then by user and
// key; a lookup that fails, finds nothing or holds no readable list passes on; else empty.
Task<std::vector<IntegrationEntry>> readIntegrationsConfig(ServiceClient& client, WorkspaceRecord account);

// The list as a writer that replaces it must read it: the same lookups, but a failed lookup
// throws its ApiError and a stored value that is not a readable list throws
// IntegrationsConfigUnreadable, so that nothing stored is lost.
Task<std::vector<IntegrationEntry>> readIntegrationsConfigForUpdate(ServiceClient& client,
                                                                    WorkspaceRecord account);

// Replaces the whole list, scoped to the user and, when known, the organisation. Errors propagate.
Task<void> writeIntegrationsConfig(ServiceClient& client, WorkspaceRecord account,
                                   std::vector<IntegrationEntry> entries);

}  // namespace tavrel
