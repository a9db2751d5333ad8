#pragma once
// The agent's side of the sandbox: its conversations, the tokens it used, the audit entries, the
// faults scripted for its next answers and the bodies its routes last received.
#include "sandbox/agent_scripts.hpp"
#include "sandbox/audit_log.hpp"
#include "sandbox/conversation_store.hpp"
#include "sandbox/received_bodies.hpp"
#include "sandbox/token_usage.hpp"

namespace tavrel::sandbox {

struct AgentBackend {
  AgentBackend(const SandboxServices& services, SqliteDatabase& db)
      : conversations(services), tokens(db), audit(db) {}

  ConversationStore conversations;
  TokenUsage tokens;
  AuditLog audit;
  AgentScripts scripts;
  ReceivedBodies bodies;
};

}  // namespace tavrel::sandbox
