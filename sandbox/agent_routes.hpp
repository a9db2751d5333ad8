#pragma once
// POST /api/ai/chat, the agent: its answer as server-sent events (or one JSON body when the
// request's Accept header asks only for JSON, or the message holds "[json]"), computed from the
// caller's workspace and stored in the conversation (a new one when the request names none).
// The message can pick how the answer text travels: "[snapshots]", "[mixed]" (pieces are the
// default).
//
// Control routes: POST /__sandbox/agent/script queues faults for the next answers (see
// AgentScripts); POST /__sandbox/agent/reset drops them and the received bodies;
// GET /__sandbox/agent/last-body?path= gives the last body an agent route received on that path.
#include "sandbox/agent_backend.hpp"
#include "sandbox/router.hpp"
#include "sandbox/sandbox_services.hpp"

namespace tavrel::sandbox {

void addAgentRoutes(Router& router, const SandboxServices& services, AgentBackend& backend);

}  // namespace tavrel::sandbox
