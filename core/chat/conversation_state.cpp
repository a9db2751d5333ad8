/*
 * Fetches and updates one conversation's record at the service through a path both calls share.
 * Each waits inside a try block, so a request that throws does not reach the caller: the read
 * gives null and the write ends quietly.
 */
#include "core/chat/conversation_state.hpp"

#include "core/services/url_encoding.hpp"

namespace tavrel {
namespace {

std::string statePath(const std::string& conversationId) {
  return "/conversation/state/" + percentEncode(conversationId);
}

}  // namespace

Task<json> fetchConversationState(ServiceClient& api, std::string conversationId) {
  json answer;
  try {
    answer = co_await api.apiGet(statePath(conversationId));
  } catch (const std::exception&) {
    co_return json();
  }
  const json* state = firstPresent(answer, {"state"});
  // A state that is not a record counts as none.
  co_return state && state->is_object() ? *state : json();
}

Task<void> setExecutionStatus(ServiceClient& api, std::string conversationId, std::string status) {
  json body = json::object();
  body["execution_status"] = std::move(status);
  try {
    co_await api.apiPut(statePath(conversationId), std::move(body));
  } catch (const std::exception&) {
    // The status is a record for the service only; the chat goes on without it.
  }
}

bool hasUnresolvedQuestions(const json& state) {
  const json* questions = firstPresent(state, {"unresolved_questions"});
  // A value that is not a list counts as no open question.
  return questions && questions->is_array() && !questions->empty();
}

}  // namespace tavrel
