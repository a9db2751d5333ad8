#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/chat/import/chat_message.hpp"
#include "core/chat/files/attachment_descriptor.hpp"
#include "core/services/service_client.hpp"

namespace tavrel {

// One data source as the decision gate sees it.
struct SourceEntry {
  std::string name;
  bool structured = false;
};

// What the decision gate asks the chat to send to the agent instead of the user's words.
struct ExecutionRequest {
  std::optional<std::string> message;      // the words to send; none: the chat's own
  std::vector<std::string> filesRequired;  // the user's files the agent needs; empty: all
  std::vector<std::string> contexts;       // "organisational" and "knowledge" permit keeping files
};

// One turn put to the decision gate: the user's words, or the answer to a decision.
struct GateTurn {
  std::string message;                // "" when answering a decision
  std::optional<std::string> option;  // the chosen option's id, or the free-text reply
  std::optional<std::string> conversationId;
  std::string mode;  // "agent" or "chat"
  std::vector<AttachmentDescriptor> attachments;
  std::vector<SourceEntry> sources;
  json state;                        // the conversation state, null when none
  std::vector<ChatMessage> history;  // the messages before this turn; the last 8 are sent
};

struct GateResult {
  json state;     // the conversation state after the turn
  json decision;  // a Decision the user must take first, or null
  std::optional<ExecutionRequest> executionRequest;
};

// The body of POST /conversation/evaluate for the turn.
json evaluateBody(const GateTurn& turn);
// The result in the decision service's answer; none when the answer is not a record.
std::optional<GateResult> gateResultOf(const json& answer);

// evaluateTurn: asks the decision service about the turn. Every failure is logged as the
// warning "[conversation] evaluate unavailable, using legacy flow" and gives no result.
Task<std::optional<GateResult>> evaluateTurn(ServiceClient& api, GateTurn turn);

}  // namespace tavrel
