#pragma once
// The Tavrel API's work on the caller's integrations (entries of their `integrations_config`
// setting), without reaching any external system:
//   POST /api/integrations/test {integrationId}          → {results: [{endpoint, rows, elapsedMs}]}
//   POST /api/integrations/sync {integrationId}          → {syncedAt, results: [{endpointId, ok, stored,
//   error?}]} POST /api/integrations/sync-knowledge {integrationId, organisationId}
//                                                        → {created, failed, total}
// An endpoint's data URL decides what it gives: `rows=N` in its query asks for N records (3
// otherwise, at most 500); "fail" anywhere in it makes it answer with an error; an address
// that is not https:// is refused by a test.
#include "sandbox/router.hpp"
#include "sandbox/sandbox_services.hpp"

namespace tavrel::sandbox {

void addIntegrationRoutes(Router& router, const SandboxServices& services);

}  // namespace tavrel::sandbox
