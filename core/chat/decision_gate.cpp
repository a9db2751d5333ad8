/*
 * Puts a chat turn to the decision service and reads back its answer. evaluateTurn() builds the
 * body with evaluateBody(), posts it and passes the answer to gateResultOf(). A state, decision or
 * execution request of the wrong kind is treated as absent, while an answer that is no record, or
 * a call that throws, gives no result at all.
 */
#include "core/chat/decision_gate.hpp"

#include "core/platform/log.hpp"

namespace tavrel {
namespace {

constexpr std::size_t kHistoryMessages = 8;

std::vector<std::string> textsOf(const json& list) {
  std::vector<std::string> texts;
  if (!list.is_array()) return texts;
  for (const auto& item : list)
    if (item.is_string()) texts.push_back(item.get<std::string>());
  return texts;
}

std::optional<ExecutionRequest> executionRequestOf(const json& answer) {
  const auto* request = firstPresent(answer, {"execution_request"});
  if (!request || !request->is_object()) return std::nullopt;
  ExecutionRequest execution;
  // An empty message is left unset, which tells the chat to send its own words.
  if (auto message = stringField(*request, "message"); message && !message->empty())
    execution.message = std::move(message);
  if (const auto* files = firstPresent(*request, {"files_required"}))
    execution.filesRequired = textsOf(*files);
  if (const auto* contexts = firstPresent(*request, {"contexts"})) execution.contexts = textsOf(*contexts);
  return execution;
}

}  // namespace

json evaluateBody(const GateTurn& turn) {
  json body = json::object();
  body["message"] = turn.message;
  if (turn.option) body["option"] = *turn.option;
  if (turn.conversationId) body["conversationId"] = *turn.conversationId;
  body["workspaceId"] = "all";
  body["mode"] = turn.mode;
  body["attachments"] = turn.attachments;
  json sources = json::array();
  for (const auto& source : turn.sources)
    sources.push_back({{"name", source.name}, {"structured", source.structured}});
  body["sources"] = std::move(sources);
  // Left out unless it is a record, so a null state is not sent.
  if (turn.state.is_object()) body["state"] = turn.state;
  json history = json::array();
  // With 11 messages first is 3, so those at 3 to 10 are sent in their stored order. The
  // comparison keeps the unsigned subtraction from wrapping when there are fewer than 8.
  const auto first = turn.history.size() > kHistoryMessages ? turn.history.size() - kHistoryMessages : 0;
  for (auto i = first; i < turn.history.size(); ++i)
    history.push_back({{"role", turn.history[i].role}, {"content", turn.history[i].content}});
  body["history"] = std::move(history);
  return body;
}

std::optional<GateResult> gateResultOf(const json& answer) {
  if (!answer.is_object()) return std::nullopt;
  const auto* state = firstPresent(answer, {"state"});
  const auto* decision = firstPresent(answer, {"decision"});
  return GateResult{state && state->is_object() ? *state : json(),
                    decision && decision->is_object() ? *decision : json(), executionRequestOf(answer)};
}

Task<std::optional<GateResult>> evaluateTurn(ServiceClient& api, GateTurn turn) {
  std::optional<GateResult> result;
  try {
    result = gateResultOf(co_await api.apiPost("/conversation/evaluate", evaluateBody(turn)));
  } catch (const std::exception&) {
    // The chat works without the gate; the user is not told.
  }
  // Reached both by a call that threw and by an answer that was no record.
  if (!result) log::warn("[conversation] evaluate unavailable, using legacy flow");
  co_return result;
}

}  // namespace tavrel
