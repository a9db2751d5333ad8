#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json_text.hpp"

namespace tavrel {

// A listed report: a server document laid out as Markdown, or an older entry of the
// `agent_reports` setting as stored.
struct ReportEntry {
  std::string id;
  std::string title;
  std::string period;
  std::string content;  // Markdown
  std::string createdAt;
  bool older = false;
};

inline constexpr const char* kOlderReportsKey = "agent_reports";

inline constexpr std::string_view kCreateReportPrompt =
    "Create a business report from my live workspace data. First inspect the available sources and decide "
    "the "
    "most useful metrics, trends, anomalies, and recommendations. Show the report in chat and save it to "
    "Reports "
    "when complete. Ask me a concise question only if you need a decision before proceeding.";

// A document of GET /reports; `loadedAt` stands in for a missing creation time.
ReportEntry reportEntryOf(const json& document, const std::string& loadedAt);
// The older entries of the setting's value (when it is an list) whose id is not among `shadowing`.
std::vector<ReportEntry> olderReportEntries(const json& value, const std::vector<std::string>& shadowing);
// Newest first; a time that cannot be read counts as the oldest.
void sortNewestFirst(std::vector<ReportEntry>& entries);
// An older entry's id, or any element's `id`, as text.
std::string reportIdText(const json& id);
// The stored list without the elements whose id is `id`.
json withoutOlderReport(const json& list, const std::string& id);
// "Delete “…”? This cannot be undone."
std::string reportDeleteQuestion(const ReportEntry& entry);

}  // namespace tavrel
