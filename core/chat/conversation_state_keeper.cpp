/*
 * Keeps the open conversation's decision state in step with the cache and the service. open()
 * applies cached values first and hands back a read that may replace them; gate results go to
 * memory and cache together; the end of an agent call that names a conversation goes through
 * settle(), which also adopts a new id. That id is remembered, so an open() on it keeps what is
 * shown instead of loading it again.
 */
#include "core/chat/conversation_state_keeper.hpp"

#include "core/chat/conversation_state.hpp"

namespace tavrel {

namespace {

Task<void> nothingToRead() {
  co_return;
}

}  // namespace

// Not a coroutine itself: its changes are made at the call, before the returned task is awaited.
Task<void> ConversationStateKeeper::open(std::optional<std::string> conversationId) {
  if (conversationId && conversationId->empty()) conversationId.reset();
  reads_.restart();
  if (conversationId && conversationId == justAssignedId_) {
    // The chat moved to the id its own completion assigned: what it shows is that conversation.
    justAssignedId_.reset();
    conversationId_ = std::move(conversationId);
    return nothingToRead();
  }
  conversationId_ = conversationId;
  auto cached = cache_.readConversationCache(conversationId);
  conversationState_ = std::move(cached.state);
  pendingDecision_ = std::move(cached.decision);
  if (!conversationId) return nothingToRead();
  return applyServiceState(this, reads_.ticket(), api_, std::move(*conversationId));
}

Task<void> ConversationStateKeeper::applyServiceState(ConversationStateKeeper* keeper,
                                                      PageTasks::Ticket ticket, ServiceClient& api,
                                                      std::string conversationId) {
  auto state = co_await fetchConversationState(api, std::move(conversationId));
  // The ticket must be checked before keeper is touched, since the keeper may be gone. A null
  // state leaves the cached values in place.
  if (!ticket.current() || state.is_null()) co_return;
  if (!hasUnresolvedQuestions(state)) keeper->pendingDecision_ = json();
  keeper->conversationState_ = std::move(state);
}

void ConversationStateKeeper::applyGateResult(const json& state, const json& decision) {
  latestState_ = state;
  conversationState_ = state;
  pendingDecision_ = decision.is_object() ? decision : json();
  cache_.writeConversationCache(conversationId_, state, pendingDecision_);
}

bool ConversationStateKeeper::applyCompletion(const std::string& conversationId) {
  return !conversationId.empty() && settle(conversationId, "completed");
}

bool ConversationStateKeeper::applyAgentError(const std::string& startedId) {
  if (!startedId.empty()) return settle(startedId, "failed");
  if (conversationId_) recordExecution(*conversationId_, "failed");
  return false;
}

bool ConversationStateKeeper::settle(const std::string& conversationId, std::string status) {
  // An unset id equals no string, so the first id given to a draft counts as new.
  if (conversationId == conversationId_) {
    recordExecution(conversationId, std::move(status));
    return false;
  }
  justAssignedId_ = conversationId;
  conversationId_ = conversationId;
  // The latest gate state is stored under the new id before the draft entry is cleared; the
  // decision is not carried over.
  cache_.writeConversationCache(conversationId, latestState_, json());
  cache_.clearConversationCache(std::nullopt);
  recordExecution(conversationId, std::move(status));
  return true;
}

void ConversationStateKeeper::startNewChat() {
  cache_.clearConversationCache(conversationId_);
  conversationState_ = json();
  latestState_ = json();
  pendingDecision_ = json();
}

// The chat does not wait for the service to take the status.
void ConversationStateKeeper::recordExecution(const std::string& conversationId, std::string status) {
  writes_.spawn(setExecutionStatus(api_, conversationId, std::move(status)));
}

}  // namespace tavrel
