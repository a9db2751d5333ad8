#pragma once
// The Tavrel API's setting documents: GET and POST /api/settings.
#include "sandbox/router.hpp"
#include "sandbox/sandbox_services.hpp"

namespace tavrel::sandbox {

void addSettingsRoutes(Router& router, const SandboxServices& services);

}  // namespace tavrel::sandbox
