/*
 * Builds an answer from the imported rows by fixed rules, so the same question and data give the
 * same result. composeAnswer first writes an opening about attached files and context, then takes
 * one of three ways out: a form for connecting an integration, a notice that there is no data, or
 * an overview of one chosen dataset. For the overview, the figures are computed once and shared by
 * the text, the rich response and the findings, which keeps their numbers in step.
 */
#include "sandbox/agent_answer.hpp"

#include <algorithm>
#include <cctype>

#include "sandbox/dataset_figures.hpp"

namespace tavrel::sandbox {
namespace {

// These limits apply to what is shown; the figures themselves still cover the groups and columns
// beyond them.
constexpr std::size_t kChartBars = 12;
constexpr std::size_t kTableRows = 10;
constexpr std::size_t kTotalsShown = 3;

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The word must already be in lower case, since only the text is folded by the callers. It matches
// anywhere, also inside a longer word.
bool mentions(const std::string& lowerText, std::string_view word) {
  return lowerText.find(word) != std::string::npos;
}

// Both words must occur, in any order and any case: "Connect my CRM integration" qualifies,
// "connect my CRM" does not.
bool asksToConnectIntegration(const std::string& message) {
  const auto text = lowerCase(message);
  return mentions(text, "connect") && mentions(text, "integration");
}

// The dataset the question names, else the largest one.
const Dataset& chosenDataset(const std::string& message, const std::vector<Dataset>& datasets) {
  const auto text = lowerCase(message);
  // The first dataset in list order wins when the message names several.
  for (const auto& dataset : datasets)
    if (mentions(text, lowerCase(dataset.name))) return dataset;
  // max_element returns the end iterator for an empty list, so the caller must rule that out
  // first. Among equal row counts the earliest dataset wins. The result refers into the caller's
  // list and lives only as long as it does.
  return *std::max_element(datasets.begin(), datasets.end(),
                           [](const Dataset& a, const Dataset& b) { return a.rows.size() < b.rows.size(); });
}

// The separator goes in front of a part once there is text before it, so {"a.csv", "b.csv"} gives
// "a.csv, b.csv" with none at either end.
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (const auto& part : parts) text += (text.empty() ? "" : std::string(separator)) + part;
  return text;
}

Json metric(const std::string& title, const std::string& value, const std::string& description) {
  return Json{{"type", "metric"}, {"title", title}, {"value", value}, {"description", description}};
}

// Components come in display order: the row count, up to three totals, then a chart and a table if
// there is a group column, and a closing note.
Json richResponseOf(const DatasetFigures& figures) {
  Json components = Json::array();
  components.push_back(
      metric("Rows", formatNumber(static_cast<double>(figures.rows)), "Records in " + figures.name));
  for (std::size_t i = 0; i < figures.numbers.size() && i < kTotalsShown; ++i)
    components.push_back(metric("Total " + figures.numbers[i].name, formatNumber(figures.numbers[i].total),
                                "Sum over all rows"));
  if (figures.groupColumn) {
    const auto& group = *figures.groupColumn;
    // Only the first numeric column is totalled per group. Without numeric columns the chart falls
    // back to row counts and the table drops its third column.
    const bool withTotals = !figures.numbers.empty();
    const auto totalName = withTotals ? "Total " + figures.numbers.front().name : std::string();
    Json bars = Json::array();
    // Takes the leading groups in the order the figures hold them; nothing is sorted here.
    for (std::size_t i = 0; i < figures.groups.size() && i < kChartBars; ++i) {
      const auto& value = figures.groups[i];
      bars.push_back(
          Json{{"label", value.value}, {"value", withTotals ? Json(value.total) : Json(value.rows)}});
    }
    components.push_back(Json{{"type", "chart"},
                              {"title", (withTotals ? totalName : std::string("Rows")) + " by " + group},
                              {"data", std::move(bars)}});
    Json columns = Json::array({group, "Rows"});
    if (withTotals) columns.push_back(totalName);
    Json rows = Json::array();
    for (std::size_t i = 0; i < figures.groups.size() && i < kTableRows; ++i) {
      const auto& value = figures.groups[i];
      // The keys of each row must equal the entries of columns, so both are built from group,
      // "Rows" and totalName.
      Json row{{group, value.value}, {"Rows", value.rows}};
      if (withTotals) row[totalName] = formatNumber(value.total);
      rows.push_back(std::move(row));
    }
    components.push_back(Json{{"type", "table"},
                              {"title", "Top " + group},
                              {"columns", std::move(columns)},
                              {"rows", std::move(rows)}});
  }
  components.push_back(
      Json{{"type", "text"},
           {"title", "About these figures"},
           {"content", "Computed from the " + formatNumber(static_cast<double>(figures.rows)) +
                           " imported rows of " + figures.name + "."}});
  return Json{
      {"title", figures.name + " overview"},
      {"summary", formatNumber(static_cast<double>(figures.rows)) + " rows imported into " + figures.name},
      {"components", std::move(components)}};
}

std::string overviewText(const DatasetFigures& figures) {
  std::string text = "Here is an overview of **" + figures.name + "** — " +
                     formatNumber(static_cast<double>(figures.rows)) + " rows.\n\n";
  for (std::size_t i = 0; i < figures.numbers.size() && i < kTotalsShown; ++i)
    text += "- Total " + figures.numbers[i].name + ": " + formatNumber(figures.numbers[i].total) + "\n";
  // The first group is presented as the most common one, which relies on the figures listing
  // groups by falling row count.
  if (figures.groupColumn && !figures.groups.empty())
    text += "- Most common " + *figures.groupColumn + ": " + figures.groups.front().value + " (" +
            formatNumber(static_cast<double>(figures.groups.front().rows)) + " rows)\n";
  return text;
}

std::vector<Json> findingsOf(const DatasetFigures& figures) {
  std::vector<Json> findings;
  if (figures.groupColumn && !figures.groups.empty())
    findings.push_back(Json{{"title", figures.groups.front().value + " leads " + *figures.groupColumn},
                            {"severity", "medium"},
                            {"status", "new"},
                            {"tool", "summarise_dataset"}});
  // Looks at every numeric column, not just the three whose totals are shown. A minimum of -5
  // raises a finding; a minimum of 0 does not.
  for (const auto& number : figures.numbers)
    if (number.minimum < 0)
      findings.push_back(Json{{"title", "Negative " + number.name + " values"},
                              {"severity", "high"},
                              {"status", "new"},
                              {"tool", "detect_anomalies"}});
  return findings;
}

// The empty name and dataUrl are left for the user to fill in; the other fields are preset
// starting values.
Json integrationRequest() {
  return Json{{"kind", "integration_setup"},
              {"question", "Enter the integration's details and I will connect it."},
              {"options", Json::array()},
              {"integration", Json{{"name", ""},
                                   {"type", "custom"},
                                   {"dataUrl", ""},
                                   {"method", "GET"},
                                   {"responsePath", "data"},
                                   {"grantType", "client_credentials"}}}};
}

}  // namespace

AgentAnswer composeAnswer(const AgentQuestion& question, const std::vector<Dataset>& datasets) {
  AgentAnswer answer;
  std::string opening;
  // The opening is put before the text of each outcome below, so attachments are acknowledged even
  // when no data is found.
  if (!question.fileNames.empty()) {
    opening += "I looked at the attached file(s): " + joined(question.fileNames, ", ") + ".\n\n";
    for (const auto& name : question.fileNames) answer.sources.push_back(name);
  }
  if (!question.context.empty())
    opening += "I also read the context you sent (" +
               formatNumber(static_cast<double>(question.context.size())) + " characters).\n\n";

  // Tested before the datasets, so a workspace without any data can still connect an integration.
  // This way out leaves maxIterations at 1, with no findings and a null rich response.
  if (asksToConnectIntegration(question.message)) {
    answer.tools = {"integration_setup"};
    answer.interaction = integrationRequest();
    answer.text =
        opening +
        "I can connect that integration. Enter its details in the secure form below; the credentials "
        "go straight to your workspace settings and never into this chat.";
    return answer;
  }
  // Set before the check for data, so the plan is reported even when there is nothing to query.
  answer.tools = question.agentMode ? std::vector<std::string>{"query_workspace_data", "summarise_dataset",
                                                               "detect_anomalies"}
                                    : std::vector<std::string>{"query_workspace_data"};
  answer.maxIterations = question.agentMode ? 6 : 1;
  if (datasets.empty()) {
    answer.text = opening +
                  "I could not find any imported data in this workspace yet. Attach a CSV or Excel file, or "
                  "connect an integration, and ask me again.";
    return answer;
  }
  // The return above guarantees the non-empty list that chosenDataset needs.
  const auto figures = figuresOf(chosenDataset(question.message, datasets));
  answer.text = opening + overviewText(figures);
  // Attached files appear in sources as plain strings, the dataset as an object with a name.
  answer.sources.push_back(Json{{"name", figures.name}});
  answer.richResponse = richResponseOf(figures);
  // Findings name summarise_dataset and detect_anomalies as their tools, and only the agent-mode
  // plan contains those.
  if (question.agentMode) answer.findings = findingsOf(figures);
  return answer;
}

}  // namespace tavrel::sandbox
