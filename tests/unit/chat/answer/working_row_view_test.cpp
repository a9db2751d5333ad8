/*
 * Checks the texts and marks of the row shown while an answer is being worked on. Each test fills
 * a WorkingRow, passes it to workingRowView and reads the JSON that comes back: progress for each
 * tool, one status line, the heading with the plan, and the findings. The elapsed time is tested
 * through elapsedText first and then once through the whole row.
 */
#include "core/chat/answer/working_row_view.hpp"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using std::chrono::milliseconds;

ToolProgress progress(std::string tool, std::string status, std::optional<bool> ok,
                      std::optional<double> elapsedMs) {
  return {.tool = std::move(tool), .status = std::move(status), .ok = ok, .elapsedMs = elapsedMs};
}

// The status is looked at before ok. A completed tool gets "✕" only when ok is false; without a
// verdict, as for files, it counts as done and is muted. With any other status in these cases the
// tool is shown as running, whatever ok or the elapsed time say: search ignores its 5 ms and mail
// its false.
TEST(WorkingRowView, MarksEachTool) {
  WorkingRow row;
  row.progress = {progress("sql", "completed", true, 120), progress("chart", "completed", false, 40),
                  progress("search", "running", std::nullopt, 5),
                  progress("files", "completed", std::nullopt, {}),
                  progress("mail", "queued", false, std::nullopt)};
  const auto view = workingRowView(row);
  EXPECT_EQ(view["progress"],
            (json{
                {{"mark", "✓"}, {"tool", "sql"}, {"muted", true}, {"detail", "120ms"}},
                {{"mark", "✕"}, {"tool", "chart"}, {"muted", false}, {"detail", "40ms"}},
                {{"mark", "●"}, {"tool", "search"}, {"muted", false}, {"detail", "running…"}},
                {{"mark", "✓"}, {"tool", "files"}, {"muted", true}, {"detail", ""}},
                {{"mark", "●"}, {"tool", "mail"}, {"muted", false}, {"detail", "running…"}},
            }));
}

// Evaluating wins over running tools, those win over thinking, and "Working..." is left when none
// of them holds. The cases set several at once to prove the order: the first has all three.
TEST(WorkingRowView, StatusFollowsItsPriority) {
  struct Case {
    bool evaluating, thinking;
    std::vector<std::string> running;
    std::string_view status;
  };
  for (const auto& [evaluating, thinking, running, status] : std::initializer_list<Case>{
           {true, true, {"sql"}, "Understanding your request..."},
           {false, true, {"sql", "chart"}, "Working: sql, chart"},
           {false, true, {}, "Thinking..."},
           {false, false, {}, "Working..."},
       }) {
    WorkingRow row{.thinking = thinking, .evaluating = evaluating, .sending = true, .runningTools = running};
    EXPECT_EQ(workingRowView(row)["status"], status);
  }
}

// The tools are counted for the capabilities text, and the steps are added only for a limit above
// zero, so 0 and no limit read the same. Without tools the whole text is empty, even with a limit
// of 6. The heading depends on agentMode alone.
TEST(WorkingRowView, ShowsPlanFindingsAndHeading) {
  struct Case {
    bool agentMode;
    json tools;
    std::optional<double> maxIterations;
    std::string_view heading, capabilities;
  };
  for (const auto& [agentMode, tools, maxIterations, heading, capabilities] : std::initializer_list<Case>{
           {true,
            {"sql", "chart", "search"},
            6,
            "Tavrel · investigating",
            "3 capabilities available · up to 6 steps"},
           {false, {"sql"}, 0, "Tavrel", "1 capabilities available"},
           {false, {"sql"}, std::nullopt, "Tavrel", "1 capabilities available"},
           {true, json::array(), 6, "Tavrel · investigating", ""},
       }) {
    WorkingRow row{.agentMode = agentMode, .plan = {.tools = tools, .maxIterations = maxIterations}};
    const auto view = workingRowView(row);
    EXPECT_EQ(view["heading"], heading);
    EXPECT_EQ(view["capabilities"], capabilities);
  }

  WorkingRow row{.findings = {{.title = "Churn up", .severity = "high"},
                              {.title = "Late orders", .severity = "medium"},
                              {.title = "New region", .severity = "low"}}};
  // High and medium severities pass through as the tone, while low becomes neutral; the findings
  // keep their order.
  EXPECT_EQ(workingRowView(row)["findings"], (json{{{"title", "Churn up"}, {"tone", "high"}},
                                                   {{"title", "Late orders"}, {"tone", "medium"}},
                                                   {{"title", "New region"}, {"tone", "neutral"}}}));
}

// Fractions are cut off, not rounded, so 3999 ms is 3 s, and there are no minutes: 61000 ms reads
// "61s". A negative time counts as 0. No time at all gives empty text, which is not the same as
// zero.
TEST(ElapsedText, CountsWholeSeconds) {
  struct Case {
    std::optional<milliseconds> elapsed;
    std::string_view text;
  };
  for (const auto& [elapsed, text] : std::initializer_list<Case>{
           {std::nullopt, ""},
           {milliseconds(0), " · 0s"},
           {milliseconds(3999), " · 3s"},
           {milliseconds(61000), " · 61s"},
           {milliseconds(-1500), " · 0s"},
       })
    EXPECT_EQ(elapsedText(elapsed), text);
  WorkingRow row{.elapsed = milliseconds(2000)};
  EXPECT_EQ(workingRowView(row)["elapsed"], " · 2s");
}

}  // namespace
}  // namespace tavrel
