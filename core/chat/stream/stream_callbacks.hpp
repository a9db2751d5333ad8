#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json_text.hpp"

namespace tavrel {

struct AgentPlan {
  json tools = json::array();
  std::optional<double> maxIterations;
};

struct ToolProgress {
  std::string tool;
  std::string status;
  std::optional<bool> ok;
  std::optional<double> elapsedMs;
  std::string error;
};

struct AgentFinding {
  std::string title;
  std::string severity;
  std::string status;
  std::string tool;
};

struct AgentCompletion {
  std::string conversationId;    // never absent; empty when nobody named one
  json sources = json::array();  // as sent
  json toolResults;              // as sent; null when not sent
  json usage;                    // a record or null
  std::optional<double> elapsedMs;
  json agents = json::array();
  json richResponse;  // a record or null
  json interaction;   // a record or null
};

// What an agent answer reports, in stream order; every callback is optional. Text arguments
// are valid UTF-8 and live only for the call.
struct StreamCallbacks {
  std::function<void()> onThinking;
  std::function<void(std::string_view tool)> onToolStart;
  std::function<void(std::string_view tool, bool success)> onToolComplete;
  std::function<void(std::string_view name, const json& payload)> onEvent;
  std::function<void(const AgentPlan&)> onPlan;
  std::function<void(const ToolProgress&)> onProgress;
  std::function<void(const AgentFinding&)> onFinding;
  std::function<void(std::string_view text)> onToken;  // text to append to the answer
  std::function<void(const AgentCompletion&)> onComplete;
  // `code` is empty when the service sent none.
  std::function<void(std::string_view message, std::string_view code)> onError;
};

}  // namespace tavrel
