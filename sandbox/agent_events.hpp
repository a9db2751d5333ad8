#pragma once
// One agent answer on the wire: the server-sent events of the stream, or the JSON body of the
// whole-answer path.
#include <string>
#include <vector>

#include "sandbox/agent_answer.hpp"
#include "sandbox/agent_scripts.hpp"

namespace tavrel::sandbox {

// How the answer text travels: each event a new piece, each event the whole answer so far, or
// the two taken in turns.
enum class AnswerStyle { Pieces, Snapshots, Mixed };

struct AgentTurn {
  AgentAnswer answer;
  std::string conversationId;
  std::string mode;
  AnswerStyle style = AnswerStyle::Pieces;
};

// The answer text cut after each space: the pieces that stream one by one.
std::vector<std::string> answerPieces(const std::string& text);
// {promptTokens, completionTokens, totalTokens} of the turn.
Json usageOf(const AgentTurn& turn, std::size_t promptBytes);
// Milliseconds the turn took on the service's side, as reported.
std::int64_t elapsedMsOf(const AgentTurn& turn);

// The events, each a complete block ending in a blank line; `fault` may put an error event
// halfway through the answer text and unreadable lines between the events.
std::vector<std::string> answerEvents(const AgentTurn& turn, const Json& usage, const AgentFault& fault);
// The body of the whole-answer path.
Json wholeAnswer(const AgentTurn& turn, const Json& usage);

}  // namespace tavrel::sandbox
