#pragma once
// GET /api/ai/usage?organisationId= for the organisation's members, and the control route
// POST /__sandbox/usage {"organisationId"?, "record"} that sets what it answers (any JSON value,
// so that tests can send malformed records; null removes the value).
#include "sandbox/router.hpp"
#include "sandbox/sandbox_services.hpp"
#include "sandbox/usage_store.hpp"

namespace tavrel::sandbox {

void addUsageRoutes(Router& router, const SandboxServices& services, UsageStore& usage);

}  // namespace tavrel::sandbox
