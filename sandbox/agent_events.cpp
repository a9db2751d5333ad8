/*
 * Turns a finished answer into either a list of server-sent event blocks or one JSON body. Nothing
 * here waits or sends: times are computed from the number of tools and text pieces, and the blocks
 * go back to the caller to write. answerPieces is the common base, since it decides how the text
 * streams, how many completion tokens are reported and how long the turn claims to have taken.
 * Scripted faults are worked into the list at the end, around events that are otherwise the same.
 */
#include "sandbox/agent_events.hpp"

namespace tavrel::sandbox {
namespace {

// Durations that are only reported; no code here sleeps for them.
constexpr std::int64_t kToolMs = 120;
constexpr std::int64_t kPieceMs = 5;

// The empty line made by the second newline is what ends an event for a reader.
std::string dataBlock(const Json& payload) {
  return "data: " + toText(payload) + "\n\n";
}

std::string namedBlock(std::string_view event, const Json& payload) {
  return "event: " + std::string(event) + "\n" + dataBlock(payload);
}

// Lines a reader must skip: a comment, identifier and retry lines, payloads that are not JSON,
// empty payloads, and CR LF line ends.
std::vector<std::string> malformedBlocks() {
  // Each entry ends in a blank line of its own, so the real event after it starts as a separate
  // block.
  return {": keep-alive\n\n", "id: 7\r\nretry: 1000\r\n\r\n", "data: {not json\n\n", "data:\n\n",
          "data: [1, 2\r\ndata:   \r\n\r\n"};
}

// Gives one block per piece in every style. In the Mixed style even positions carry the piece and
// odd ones the text so far: "Hi there you" becomes delta "Hi ", answer "Hi there ", delta "you".
std::vector<std::string> textBlocks(const AgentTurn& turn) {
  std::vector<std::string> blocks;
  std::string soFar;
  bool first = true;
  std::size_t index = 0;
  for (const auto& piece : answerPieces(turn.answer.text)) {
    soFar += piece;
    const bool snapshot =
        turn.style == AnswerStyle::Snapshots || (turn.style == AnswerStyle::Mixed && index % 2 == 1);
    if (turn.style == AnswerStyle::Mixed)
      // Pieces and snapshots alternate, each naming its kind in the payload.
      blocks.push_back(dataBlock(snapshot ? Json{{"type", "answer"}, {"answer", soFar}}
                                          : Json{{"type", "delta"}, {"content", piece}}));
    else if (snapshot)
      // A name no reader knows, so each payload's `answer` is the whole answer so far.
      blocks.push_back(first ? namedBlock("answer.snapshot", Json{{"answer", soFar}})
                             : dataBlock(Json{{"answer", soFar}}));
    else
      // The event line names the pieces once; it stays in force for the data lines after it.
      blocks.push_back(first ? namedBlock("token", Json{{"content", piece}})
                             : dataBlock(Json{{"content", piece}}));
    first = false;
    ++index;
  }
  return blocks;
}

// Every planned tool is reported as successful, matching the tool_complete events sent earlier.
Json completionOf(const AgentTurn& turn, const Json& usage) {
  Json toolResults = Json::array();
  for (const auto& tool : turn.answer.tools) toolResults.push_back(Json{{"tool", tool}, {"ok", true}});
  return Json{{"conversationId", turn.conversationId},    {"sources", turn.answer.sources},
              {"toolResults", std::move(toolResults)},    {"usage", usage},
              {"elapsedMs", elapsedMsOf(turn)},           {"agents", Json::array({"tavrel"})},
              {"richResponse", turn.answer.richResponse}, {"interaction", turn.answer.interaction}};
}

}  // namespace

// Each space stays at the end of its piece, so joining the pieces gives back the exact text. "a
// b" yields "a ", " " and "b"; empty text yields no pieces.
std::vector<std::string> answerPieces(const std::string& text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto space = text.find(' ', start);
    const auto end = space == std::string::npos ? text.size() : space + 1;
    pieces.push_back(text.substr(start, end - start));
    start = end;
  }
  return pieces;
}

// Prompt tokens are bytes divided by four, rounded up: 10 bytes give (10 + 3) / 4 = 3, and 0 bytes
// give 0. Completion tokens are the number of pieces.
Json usageOf(const AgentTurn& turn, std::size_t promptBytes) {
  const auto prompt = static_cast<std::int64_t>((promptBytes + 3) / 4);
  const auto completion = static_cast<std::int64_t>(answerPieces(turn.answer.text).size());
  return Json{
      {"promptTokens", prompt}, {"completionTokens", completion}, {"totalTokens", prompt + completion}};
}

// Three tools and 40 pieces report 3 * 120 + 40 * 5 = 560 ms.
std::int64_t elapsedMsOf(const AgentTurn& turn) {
  return kToolMs * static_cast<std::int64_t>(turn.answer.tools.size()) +
         kPieceMs * static_cast<std::int64_t>(answerPieces(turn.answer.text).size());
}

// Events follow a fixed order: start, thinking, plan, tools, findings, interaction, text, done,
// completed. The usage is passed in so that the stream shows the same numbers the caller records.
std::vector<std::string> answerEvents(const AgentTurn& turn, const Json& usage, const AgentFault& fault) {
  const auto& answer = turn.answer;
  std::vector<std::string> events;
  events.push_back(
      namedBlock("session.started", Json{{"conversationId", turn.conversationId}, {"mode", turn.mode}}));
  events.push_back(dataBlock(Json{{"type", "thinking"}}));
  events.push_back(
      namedBlock("plan.created", Json{{"tools", answer.tools}, {"maxIterations", answer.maxIterations}}));
  for (const auto& tool : answer.tools) {
    events.push_back(dataBlock(Json{{"type", "tool_start"}, {"tool", tool}}));
    events.push_back(dataBlock(Json{{"type", "tool.progress"}, {"tool", tool}, {"status", "running"}}));
    events.push_back(dataBlock(Json{{"type", "tool.progress"},
                                    {"tool", tool},
                                    {"status", "completed"},
                                    {"ok", true},
                                    {"elapsedMs", kToolMs}}));
    events.push_back(dataBlock(Json{{"type", "tool_complete"}, {"tool", tool}, {"success", true}}));
  }
  for (const auto& finding : answer.findings) {
    Json payload{{"type", "finding.created"}};
    // The finding's fields are laid beside type in the payload rather than nested under a key.
    for (const auto& [name, value] : finding.items()) payload[name] = value;
    events.push_back(dataBlock(payload));
  }
  if (!answer.interaction.is_null()) events.push_back(namedBlock("interaction.required", answer.interaction));

  auto text = textBlocks(turn);
  // With 10 text blocks the error goes in at index 5, before the sixth. Without an error event the
  // index is one past the last pass of the loop, so it is never met.
  std::size_t errorAt = fault.errorEvent ? text.size() / 2 : text.size() + 1;
  // Runs one step past the last block so that an error is still sent when there is no text, where
  // both the size and errorAt are 0.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == errorAt) {
      // Named in the payload, so that the event line of the pieces stays in force after it.
      Json payload{{"type", "error"}, {"error", fault.errorEvent->value("error", Json())}};
      if (fault.errorEvent->contains("code")) payload["code"] = (*fault.errorEvent)["code"];
      events.push_back(dataBlock(payload));
    }
    if (i < text.size()) events.push_back(std::move(text[i]));
  }
  // Sent after an error event as well; the error does not end the stream.
  events.push_back(namedBlock("done", completionOf(turn, usage)));
  events.push_back(dataBlock(Json{{"type", "session.completed"}, {"conversationId", turn.conversationId}}));

  if (!fault.malformedLines) return events;
  std::vector<std::string> interleaved;
  const auto junk = malformedBlocks();
  // One malformed block goes before each event, cycling through the list. This doubles the number
  // of blocks, which matters to a caller that counts them.
  for (std::size_t i = 0; i < events.size(); ++i) {
    interleaved.push_back(junk[i % junk.size()]);
    interleaved.push_back(std::move(events[i]));
  }
  return interleaved;
}

// Takes no fault, so error events and malformed lines have no effect on this form.
Json wholeAnswer(const AgentTurn& turn, const Json& usage) {
  // This path names the conversation in snake case, as the service's older answers do.
  return Json{{"answer", turn.answer.text},
              {"conversation_id", turn.conversationId},
              {"sources", turn.answer.sources},
              {"usage", usage},
              {"elapsedMs", elapsedMsOf(turn)},
              {"richResponse", turn.answer.richResponse},
              {"interaction", turn.answer.interaction}};
}

}  // namespace tavrel::sandbox
