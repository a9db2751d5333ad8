#pragma once
#include <string>
#include <string_view>

#include "core/chat/stream/stream_callbacks.hpp"

namespace tavrel {

// `payload[key]` when it is a non-empty text, else empty text.
std::string_view textField(const json& payload, std::string_view key);
// `payload[key]` taken as yes/no the way a script tests a value: absent, null, false, 0 and
// empty text are no.
bool truthyField(const json& payload, std::string_view key);
// The error code of a payload: its `code` text, or a whole-number code as text.
std::string codeField(const json& payload);

AgentPlan planOf(const json& payload);
ToolProgress progressOf(const json& payload);
AgentFinding findingOf(const json& payload);
// The completion of a whole JSON answer; the conversation id is the payload's
// `conversationId`, else its `conversation_id`, else `requestConversationId`.
AgentCompletion answerCompletionOf(const json& payload, std::string_view requestConversationId);
// The completion of a stream's "complete" or "done" event, which also carries `toolResults`
// and `agents`.
AgentCompletion streamCompletionOf(const json& payload, std::string_view requestConversationId);

}  // namespace tavrel
