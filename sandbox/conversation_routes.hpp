#pragma once
// The caller's own conversations with the agent:
//   GET /api/ai/chat/conversations?source=a,b   the 50 most recently updated ({"data"})
//   GET /api/ai/chat/messages?conversationId=   its exchanges, usage and rich response as JSON text
//   DELETE /api/ai/chat/conversations/{id}
//   POST /api/ai/chat/conversations/{id}/name   {"name"}
//   GET /api/databases/{db}/collections/ai_conversations/documents?queries[]=…   Appwrite's shape
// A conversation of another user answers 404, as one that does not exist.
#include "sandbox/agent_backend.hpp"
#include "sandbox/router.hpp"
#include "sandbox/sandbox_services.hpp"

namespace tavrel::sandbox {

void addConversationRoutes(Router& router, const SandboxServices& services, AgentBackend& backend);

}  // namespace tavrel::sandbox
