/*
 * Turns stream callbacks into lines of text, so a test can compare a whole run of calls with a
 * list of strings. recordCalls builds the callbacks, and they append to the caller's vector in the
 * order they are called. Optional values and completions go through small helpers that keep an
 * absent value apart from a zero or empty one.
 */
#include "tests/unit/chat/stream/stream_recorder.hpp"

#include <sstream>

namespace tavrel::test {
namespace {

template <typename T>
std::string shown(const std::optional<T>& value) {
  // A dash marks an absent value, which 0 or "no" could not do.
  if (!value) return "-";
  std::ostringstream out;
  // Without boolalpha a bool would print as 1 or 0, like a number.
  out << std::boolalpha << *value;
  return out.str();
}

// Only the parts that are present are added, so a bare completion for c7 reads "complete:c7". The
// keys come out sorted by name, not in the order they are set here.
std::string describe(const AgentCompletion& c) {
  json extra = json::object();
  if (!c.sources.empty()) extra["sources"] = c.sources;
  if (!c.toolResults.is_null()) extra["toolResults"] = c.toolResults;
  if (!c.usage.is_null()) extra["usage"] = c.usage;
  if (c.elapsedMs) extra["elapsedMs"] = *c.elapsedMs;
  if (!c.agents.empty()) extra["agents"] = c.agents;
  if (!c.richResponse.is_null()) extra["richResponse"] = c.richResponse;
  if (!c.interaction.is_null()) extra["interaction"] = c.interaction;
  return "complete:" + c.conversationId + (extra.empty() ? "" : " " + extra.dump());
}

}  // namespace

StreamCallbacks recordCalls(std::vector<std::string>& calls) {
  // Holds a reference to the caller's vector, which must outlive the callbacks. The callbacks copy
  // this lambda because it is a local that ends when the function returns.
  auto add = [&calls](std::string call) { calls.push_back(std::move(call)); };
  return {
      .onThinking = [add] { add("thinking"); },
      .onToolStart = [add](std::string_view tool) { add("tool_start:" + std::string(tool)); },
      .onToolComplete =
          [add](std::string_view tool, bool success) {
            add("tool_complete:" + std::string(tool) + (success ? "|yes" : "|no"));
          },
      .onEvent = [add](std::string_view name,
                       const json& payload) { add("event:" + std::string(name) + " " + payload.dump()); },
      .onPlan =
          [add](const AgentPlan& plan) {
            add("plan:" + plan.tools.dump() + "|" + shown(plan.maxIterations));
          },
      .onProgress =
          [add](const ToolProgress& p) {
            add("progress:" + p.tool + "|" + p.status + "|" + shown(p.ok) + "|" + shown(p.elapsedMs) + "|" +
                p.error);
          },
      .onFinding =
          [add](const AgentFinding& f) {
            add("finding:" + f.title + "|" + f.severity + "|" + f.status + "|" + f.tool);
          },
      .onToken = [add](std::string_view text) { add("token:" + std::string(text)); },
      .onComplete = [add](const AgentCompletion& completion) { add(describe(completion)); },
      .onError =
          [add](std::string_view message, std::string_view code) {
            add("error:" + std::string(message) + "|" + std::string(code));
          },
  };
}

}  // namespace tavrel::test
