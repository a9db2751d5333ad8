#pragma once
// The decision service and what surrounds it:
//   POST /api/conversation/evaluate        {"state", "decision", "execution_request"?}
//   GET  /api/conversation/state/{id}      {"conversationId", "state", "execution_status"}
//   PUT  /api/conversation/state/{id}      {"execution_status": "completed" | "failed"}
//   POST /api/agent/audit, GET /api/agent/audit?limit=   the caller's agent action log
// A conversation named in these must be the caller's (404 otherwise).
#include "sandbox/agent_backend.hpp"
#include "sandbox/router.hpp"
#include "sandbox/sandbox_services.hpp"

namespace tavrel::sandbox {

void addDecisionRoutes(Router& router, const SandboxServices& services, AgentBackend& backend);

}  // namespace tavrel::sandbox
