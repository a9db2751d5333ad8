#pragma once
// The deterministic decision service behind POST /api/conversation/evaluate: before a message
// reaches the agent it asks what to do with attached files, asks before destructive actions in
// agent mode, and turns the user's choices into execution requests. Its memory is the
// conversation state, which the client sends back with every turn:
//   unresolved_questions  the open question's kind ("attachment_usage", "approval"), or empty
//   selected_options      {"usage": "conversation" | "organisational" | "knowledge", …}
//   approval_state        "none", "approved", "denied" or "cancelled"
//   pending_action        {"kind", "message", "files"} of the open question, or null
#include <string>

#include "sandbox/json.hpp"

namespace tavrel::sandbox {

struct Evaluation {
  Json state;
  Json decision;          // null when nothing needs the user
  Json executionRequest;  // null when nothing is to be sent
};

// `body` is the request (`message`, `option`?, `mode`, `attachments`, `state`?); `storedState` the
// conversation's state on the service, used when the request carries none. Throws
// std::invalid_argument naming a malformed field.
Evaluation evaluateTurn(const Json& body, const Json& storedState);

}  // namespace tavrel::sandbox
