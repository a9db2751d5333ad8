#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/base/json_text.hpp"
#include "core/chat/stream/stream_callbacks.hpp"

namespace tavrel {

// What the working row shows of a send in progress.
struct WorkingRow {
  bool thinking = false;
  bool evaluating = false;
  bool sending = false;
  bool agentMode = true;
  AgentPlan plan;
  std::vector<ToolProgress> progress;  // in the order the tools were first reported
  std::vector<AgentFinding> findings;  // at most 5
  std::vector<std::string> runningTools;
  // Time since the send start time; none when there is no start time.
  std::optional<std::chrono::milliseconds> elapsed;
};

// The working row (WorkingRowView of web/src/chat/ChatStates.ts).
json workingRowView(const WorkingRow& row);

// " · {whole seconds}s", or "" without a start time.
std::string elapsedText(std::optional<std::chrono::milliseconds> elapsed);

}  // namespace tavrel
