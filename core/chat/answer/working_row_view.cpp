/*
 * Shapes the state of a running send into the texts and marks of the working row. workingRowView
 * maps the progress and findings entry by entry, keeping their order, and asks the small helpers
 * for the single texts. It holds no state, so each call describes just the row it is given.
 */
#include "core/chat/answer/working_row_view.hpp"

#include "core/base/number_text.hpp"

namespace tavrel {
namespace {

std::string capabilitiesText(const AgentPlan& plan) {
  // Without tools the step limit is left out as well, since it only follows the count.
  if (!plan.tools.is_array() || plan.tools.empty()) return "";
  auto text = std::to_string(plan.tools.size()) + " capabilities available";
  if (plan.maxIterations && *plan.maxIterations != 0)
    text += " · up to " + plainNumberText(*plan.maxIterations) + " steps";
  return text;
}

json progressView(const ToolProgress& entry) {
  const bool completed = entry.status == "completed";
  // Failure needs completion: a tool still running shows the running mark whatever `ok` holds. A
  // failed one is not muted, so it stands out from those that succeeded.
  const bool failed = completed && entry.ok == false;
  std::string detail;
  if (!completed)
    detail = "running…";
  else if (entry.elapsedMs)
    detail = plainNumberText(*entry.elapsedMs) + "ms";
  return {{"mark", !completed ? "●"
                   : failed   ? "✕"
                              : "✓"},
          {"tool", entry.tool},
          {"muted", completed && !failed},
          {"detail", std::move(detail)}};
}

std::string toneOf(const AgentFinding& finding) {
  // Severities other than these two share one tone, so the view meets three tones at most.
  return finding.severity == "high" || finding.severity == "medium" ? finding.severity : "neutral";
}

std::string statusText(const WorkingRow& row) {
  // The order sets the precedence: evaluating hides the running tools, and these hide
  // "Thinking...".
  if (row.evaluating) return "Understanding your request...";
  if (!row.runningTools.empty()) {
    std::string text = "Working: ";
    for (std::size_t i = 0; i < row.runningTools.size(); ++i) text += (i ? ", " : "") + row.runningTools[i];
    return text;
  }
  return row.thinking ? "Thinking..." : "Working...";
}

}  // namespace

std::string elapsedText(std::optional<std::chrono::milliseconds> elapsed) {
  if (!elapsed) return "";
  // Whole seconds are cut, not rounded: 1999 ms gives "1s". A negative time, as after a clock set
  // back, shows as 0.
  return " · " + std::to_string(std::max<std::int64_t>(0, elapsed->count() / 1000)) + "s";
}

json workingRowView(const WorkingRow& row) {
  json progress = json::array();
  for (const auto& entry : row.progress) progress.push_back(progressView(entry));
  json findings = json::array();
  for (const auto& finding : row.findings)
    findings.push_back({{"title", finding.title}, {"tone", toneOf(finding)}});
  return {{"heading", row.agentMode ? "Tavrel · investigating" : "Tavrel"},
          {"capabilities", capabilitiesText(row.plan)},
          {"progress", std::move(progress)},
          {"findings", std::move(findings)},
          {"status", statusText(row)},
          {"elapsed", elapsedText(row.elapsed)}};
}

}  // namespace tavrel
