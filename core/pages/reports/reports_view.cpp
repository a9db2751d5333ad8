/*
 * Builds the JSON that the Reports page shows from its state, without changing that state. A
 * single pass over the reports makes the cards and also finds the open report, whose details and
 * rendered content then fill the viewer. Creation times on cards and in the viewer go through the
 * same formatter, so both read alike.
 */
#include "core/pages/reports/reports_view.hpp"

#include <cmath>

#include "core/base/date_time_text.hpp"
#include "core/chat/stream/epoch_seconds.hpp"
#include "core/pages/reports/report_markdown.hpp"

namespace tavrel {

std::string reportTimeText(const std::string& createdAt, std::string_view locale) {
  const auto seconds = toEpochSeconds(json(createdAt));
  // Zero counts as "not a time", so a report dated exactly at the epoch also shows its stored
  // text. Non-finite values must stop here because llround has no defined result for them.
  if (seconds == 0 || !std::isfinite(seconds)) return createdAt;
  return localeDateTimeText(static_cast<std::int64_t>(std::llround(seconds * 1000)), locale);
}

json reportsView(const ReportsState& state, std::string_view locale) {
  json cards = json::array();
  const ReportEntry* open = nullptr;
  for (const auto& report : state.reports) {
    const auto time = reportTimeText(report.createdAt, locale);
    cards.push_back({{"id", report.id},
                     {"title", report.title},
                     {"subtitle", report.period.empty() ? time : time + " · " + report.period},
                     {"preview", reportPreview(report.content)},
                     {"busy", state.busy.contains(report.id)}});
    // Points into state.reports, which outlives this call. An open id that matches no report
    // leaves the pointer null, and the viewer then stays null.
    if (state.open == report.id) open = &report;
  }
  json view{
      {"title", "Reports"},
      {"subtitle", "Review saved reports or ask Tavrel to create one in chat."},
      {"refreshText", "Refresh"},
      {"createText", "Create with Tavrel"},
      {"loading", state.loading},
      {"error", state.error.empty() ? json() : json(state.error)},
      {"cards", std::move(cards)},
      {"tips", {{"view", "View report"}, {"download", "Download Markdown"}, {"delete", "Delete report"}}},
      {"viewer", nullptr},
  };
  if (state.loading && state.reports.empty()) view["loadingText"] = "Loading reports...";
  // An error or a running load rules this text out, so a failed read is not presented as having no
  // reports.
  if (!state.loading && state.error.empty() && state.reports.empty())
    view["empty"] = {{"title", "No saved reports yet"},
                     {"text", "Ask Tavrel in chat to analyze your data and create a report."}};
  if (open)
    view["viewer"] = {{"id", open->id},
                      {"title", open->title},
                      {"time", reportTimeText(open->createdAt, locale)},
                      {"downloadText", "Markdown"},
                      {"closeText", "Close"},
                      {"html", state.openHtml}};
  return view;
}

}  // namespace tavrel
