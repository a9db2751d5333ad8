#pragma once
// The insights of the Tavrel API for the caller's organisations: GET /api/ai/insights?limit=
// ({"data": [...]}, newest first, 50 unless `limit` says fewer, at most 100),
// POST /api/ai/insights/generate (derives findings from the organisation's imported rows:
// {"generated": n}), POST /api/ai/insights/{id}/investigate (a new conversation about the
// insight: {"conversationId", "prompt"}; 404 for an insight of another organisation), and the
// control route POST /__sandbox/insights {"email", "insights": [...], "replace"?} that adds
// insights to the account's organisation (after removing its others when `replace`): {"ids"}.
#include "sandbox/conversation_store.hpp"
#include "sandbox/router.hpp"
#include "sandbox/sandbox_services.hpp"

namespace tavrel::sandbox {

void addInsightRoutes(Router& router, const SandboxServices& services, ConversationStore& conversations);

}  // namespace tavrel::sandbox
