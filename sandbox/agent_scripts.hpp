#pragma once
// Faults scripted for the next answers of the agent (POST /api/ai/chat), beyond what the generic
// scripts of whole responses can do: an error event inside the stream, a stream cut after some
// events, a slow stream, a refusal for exhausted credits.
#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "sandbox/json.hpp"

namespace tavrel::sandbox {

struct AgentFault {
  std::optional<Json> errorEvent;  // {"error"?, "code"?}, sent halfway through the answer
  std::optional<std::size_t> cutAfterEvents;
  std::chrono::milliseconds delayBetweenEvents{0};
  bool creditsExhausted = false;
  bool malformedLines = false;            // comments, identifier lines, unreadable payloads, CR LF endings
  std::optional<std::string> answerText;  // said instead of the composed answer
  // The answer is this many pieces, each the time it is written (milliseconds since the epoch)
  // and a space, so that a reader can tell how long a piece took to reach the screen.
  std::optional<std::size_t> stampedPieces;
};

// What a stamped piece holds until it is written: as wide as a time in milliseconds.
inline constexpr std::string_view kStampPlaceholder = "@@@@@@@@@@@@@";

class AgentScripts {
 public:
  // Reads {"responses":[{"errorEvent"?, "cutAfterEvents"?, "delayMs"?, "creditsExhausted"?,
  // "malformedLines"?, "answer"?, "stampedPieces"?}]} and queues one fault per response. Throws
  // std::invalid_argument naming what is wrong.
  void add(const Json& script);
  // The next fault, or none (a well-behaved answer).
  std::optional<AgentFault> take();
  void clear() { faults_.clear(); }

 private:
  std::deque<AgentFault> faults_;
};

}  // namespace tavrel::sandbox
