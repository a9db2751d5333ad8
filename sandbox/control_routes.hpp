#pragma once
// The test-control surface under /__sandbox/: scripted faults, the document service's write
// rate limit (POST rate-limit, see WriteRateLimit), the request log, a reset, expiring every
// JWT, and imported rows of a dataset (POST rows).
#include "sandbox/router.hpp"
#include "sandbox/sandbox_services.hpp"

namespace tavrel::sandbox {

inline constexpr std::string_view kControlPrefix = "/__sandbox/";

void addControlRoutes(Router& router, const SandboxServices& services);

}  // namespace tavrel::sandbox
