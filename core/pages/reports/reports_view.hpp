#pragma once
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/pages/reports/report_entries.hpp"

namespace tavrel {

// What the Reports page holds.
struct ReportsState {
  std::vector<ReportEntry> reports;
  bool loading = false;
  std::string error;
  std::set<std::string> busy;       // reports being deleted
  std::optional<std::string> open;  // the report in the viewer
  std::string openHtml;             // its content rendered
};

// The "page.reports" slice: the cards with their previews, and the open report's rendered content.
json reportsView(const ReportsState& state, std::string_view locale);
// A report's creation time in the locale's date and time form; as stored when it is not a time.
std::string reportTimeText(const std::string& createdAt, std::string_view locale);

}  // namespace tavrel
