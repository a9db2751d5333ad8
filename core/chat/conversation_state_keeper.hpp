#pragma once
#include <optional>
#include <string>

#include "core/chat/conversation_cache.hpp"
#include "core/page/page_tasks.hpp"
#include "core/services/service_client.hpp"

namespace tavrel {

// The chat's side of a conversation's decision state: the conversation state it sends to the
// decision gate, the latest state of a gate result, the pending decision, and when they are
// read from and written to the conversation cache and the service. Each value is null when
// absent.
class ConversationStateKeeper {
 public:
  // The status writes run on `writes` (the window's tasks): they outlast the page, not the window.
  ConversationStateKeeper(PageTasks& writes, ServiceClient& api, ConversationCache& cache)
      : writes_(writes), reads_(writes), api_(api), cache_(cache) {}

  const std::optional<std::string>& conversationId() const { return conversationId_; }
  const json& conversationState() const { return conversationState_; }
  const json& latestState() const { return latestState_; }
  const json& pendingDecision() const { return pendingDecision_; }

  // Opening the chat on a conversation (none for a new one), or a change of its id: applies the
  // cached values at once and returns the read of the service's state, which applies that state
  // when it arrives, only while the same conversation is still open and the keeper lives.
  [[nodiscard]] Task<void> open(std::optional<std::string> conversationId);
  // A decision gate's result, for a send or for the answer to a decision.
  void applyGateResult(const json& state, const json& decision);
  // The agent call completed naming `conversationId`; true when that is a new id for this
  // conversation, which the chat then shows at its own address.
  bool applyCompletion(const std::string& conversationId);
  // The agent call failed or was stopped after the service started conversation `startedId`
  // (empty when it did not say); true when that is a new id, as for a completion.
  bool applyAgentError(const std::string& startedId);
  // Dismissing the decision card hides the decision; the cache keeps it.
  void dismissDecision() { pendingDecision_ = json(); }
  // New Chat forgets the conversation's entry, the draft entry and every state.
  void startNewChat();

 private:
  // Takes no member before its ticket says the keeper still shows that conversation: it may
  // resume after the keeper went.
  static Task<void> applyServiceState(ConversationStateKeeper* keeper, PageTasks::Ticket ticket,
                                      ServiceClient& api, std::string conversationId);
  // The call ended in conversation `conversationId` with execution status `status`; true when the
  // id is new.
  bool settle(const std::string& conversationId, std::string status);
  void recordExecution(const std::string& conversationId, std::string status);

  PageTasks& writes_;
  PageTasks reads_;  // only for tickets: each opening makes the earlier reads stale
  ServiceClient& api_;
  ConversationCache& cache_;
  std::optional<std::string> conversationId_;
  std::optional<std::string> justAssignedId_;
  json conversationState_;
  json latestState_;
  json pendingDecision_;
};

}  // namespace tavrel
