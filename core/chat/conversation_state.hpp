#pragma once
#include <string>

#include "core/services/service_client.hpp"

namespace tavrel {

// The decision service's state of a conversation (GET /conversation/state/{id}): the answer's
// `state` record, or null when it has none or the call fails in any way.
Task<json> fetchConversationState(ServiceClient& api, std::string conversationId);

// Records how the last agent call of the conversation ended ("completed" or "failed"); every
// failure is ignored.
Task<void> setExecutionStatus(ServiceClient& api, std::string conversationId, std::string status);

// Whether the state still holds an open question (a non-empty `unresolved_questions` list).
bool hasUnresolvedQuestions(const json& state);

}  // namespace tavrel
