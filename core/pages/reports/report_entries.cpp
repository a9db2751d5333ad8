/*
 * Turns server documents and the entries of the older setting into the one list the reports page
 * shows, and prepares the setting's value for a delete. Older ids go through reportIdText both
 * when listed and when removed, so the id shown in the list finds its stored element again.
 * Nothing here keeps state between calls.
 */
#include "core/pages/reports/report_entries.hpp"

#include <algorithm>
#include <cmath>

#include "core/chat/answer/value_text.hpp"
#include "core/chat/stream/epoch_seconds.hpp"
#include "core/pages/reports/report_markdown.hpp"

namespace tavrel {
namespace {

std::string textOf(const json& object, std::initializer_list<std::string_view> names) {
  const auto* value = firstPresent(object, names);
  return value ? valueText(*value) : std::string();
}

// An unreadable or zero time becomes minus infinity, which sorts last; a NaN would break the
// strict ordering the sort relies on.
double secondsOf(const std::string& time) {
  const auto seconds = toEpochSeconds(json(time));
  return std::isfinite(seconds) && seconds != 0 ? seconds : -INFINITY;
}

}  // namespace

ReportEntry reportEntryOf(const json& document, const std::string& loadedAt) {
  ReportEntry entry;
  entry.id = textOf(document, {"$id", "id"});
  entry.title = textOf(document, {"title"});
  if (entry.title.empty()) entry.title = "Tavrel report";
  entry.period = textOf(document, {"period"});
  // A document with neither member is itself taken as the content, while {"report_json": null}
  // ends as "No report content was saved."
  const auto* content = firstPresent(document, {"report_json", "reportJson"});
  const bool stored =
      document.is_object() && (document.contains("report_json") || document.contains("reportJson"));
  // A member that is there but null is content that says nothing, not a missing one.
  entry.content = renderReportMarkdown(content  ? *content
                                       : stored ? json()
                                                : document,
                                       entry.title, entry.period);
  entry.createdAt = textOf(document, {"created_at", "createdAt", "$createdAt"});
  if (entry.createdAt.empty()) entry.createdAt = loadedAt;
  return entry;
}

std::string reportIdText(const json& id) {
  return valueText(id);
}

std::vector<ReportEntry> olderReportEntries(const json& value, const std::vector<std::string>& shadowing) {
  std::vector<ReportEntry> entries;
  if (!value.is_array()) return entries;
  for (const auto& item : value) {
    if (!item.is_object()) continue;
    ReportEntry entry{reportIdText(item.value("id", json())),
                      textOf(item, {"title"}),
                      textOf(item, {"period"}),
                      textOf(item, {"content"}),
                      textOf(item, {"createdAt"}),
                      true};
    // The server's copy wins when both lists hold the id.
    if (std::find(shadowing.begin(), shadowing.end(), entry.id) != shadowing.end()) continue;
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Stable, so entries with equal or unreadable times keep the order they came in.
void sortNewestFirst(std::vector<ReportEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const ReportEntry& a, const ReportEntry& b) {
    return secondsOf(a.createdAt) > secondsOf(b.createdAt);
  });
}

json withoutOlderReport(const json& list, const std::string& id) {
  json kept = json::array();
  // Elements that are not objects are kept, since the result replaces the stored list.
  for (const auto& item : list)
    if (!(item.is_object() && reportIdText(item.value("id", json())) == id)) kept.push_back(item);
  return kept;
}

std::string reportDeleteQuestion(const ReportEntry& entry) {
  return "Delete “" + entry.title + "”? This cannot be undone.";
}

}  // namespace tavrel
