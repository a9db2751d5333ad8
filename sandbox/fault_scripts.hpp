#pragma once
// Answers scripted by tests: the next requests of a path (and method, when given) get these
// responses in order instead of the real handler's.
#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "sandbox/http_message.hpp"

namespace tavrel::sandbox {

struct ScriptedResponse {
  Response response;
  std::chrono::milliseconds delay{0};
  bool passThrough = false;  // after the delay the real handler answers: a slow service
};

class FaultScripts {
 public:
  // Reads {"path","method"?,"responses":[{"status","headers"?,"body"?|"bodyText"?,"delayMs"?,
  // "cutAfterBytes"?} | {"passThrough":true,"delayMs"?}]} and queues the responses after any
  // queued for the same path and method.
  // Throws std::invalid_argument naming what is wrong.
  void add(const Json& script);
  // The next scripted response for the request, if any, taken off its queue.
  std::optional<ScriptedResponse> take(const Request& request);
  void clear() { queues_.clear(); }

 private:
  struct Queue {
    std::string path;
    std::optional<std::string> method;  // any method when absent
    std::deque<ScriptedResponse> responses;
  };
  std::vector<Queue> queues_;
};

}  // namespace tavrel::sandbox
