/*
 * Turns the state of the data sources page into JSON. dataRows writes one row per entry, and
 * dataView adds counters, tabs and the choice of rows that pass the tab and the search. The two
 * are tied by position: dataView picks rows by their index in state.entries, so rows must have
 * been published from the same entries.
 */
#include "core/pages/data/data_view.hpp"

#include <algorithm>

#include "core/base/number_text.hpp"
#include "core/base/relative_time.hpp"
#include "core/base/search_text.hpp"
#include "core/chat/stream/epoch_seconds.hpp"
#include "core/pages/data/data_rules.hpp"
#include "core/services/url_encoding.hpp"

namespace tavrel {
namespace {

// An unlisted status such as "indexing" gets the kind "ready", while statusText still shows its
// own word.
std::string_view statusKind(std::string_view status) {
  if (status == "error" || status == "pending" || status == "disabled") return status;
  return "ready";
}

json rowView(const DataSourceEntry& entry, std::string_view locale, const std::string& portalSources) {
  // With an English locale, a CSV file of 12 records reads "File · CSV · 12 records".
  auto detail = categoryLabel(entry.category) + " · " + entry.format + " · " +
                localeNumberText(static_cast<double>(entry.recordCount), locale) + " records";
  // Zero seconds counts as no usable time, so the sync part is left out instead of showing a date
  // in 1970. shortDateText is given milliseconds, hence the factor 1000.
  if (entry.lastSyncedAt && !entry.lastSyncedAt->empty())
    if (const auto seconds = toEpochSeconds(json(*entry.lastSyncedAt)); seconds != 0)
      detail += " · synced " + shortDateText(seconds * 1000, locale);
  // Being in AI Knowledge outranks the feed when both are set; with neither, the tooltip stays
  // null.
  json ai = nullptr;
  if (entry.aiFeedEnabled || entry.aiKnowledge) ai = entry.aiKnowledge ? "Available to AI" : "In AI Feed";
  return {{"id", entry.id},
          {"name", entry.name},
          {"aiTooltip", ai},
          {"analytics", entry.structured},
          {"detail", std::move(detail)},
          {"status", statusText(entry.status)},
          {"statusKind", statusKind(entry.status)},
          {"portalUrl",
           entry.integrationId ? portalSources + "/" + percentEncode(*entry.integrationId) : portalSources}};
}

}  // namespace

// Rows keep the order of the entries and none is skipped, which the indexes in dataView depend on.
json dataRows(const DataState& state, std::string_view locale, const std::string& portalSources) {
  json rows = json::array();
  for (const auto& entry : state.entries) rows.push_back(rowView(entry, locale, portalSources));
  return rows;
}

json dataView(const DataState& state, const ListRows& rows) {
  // Counts ignore the search, so typing changes the rows shown but not the numbers on the tabs.
  const auto count = [&](std::string_view tab) {
    return std::count_if(state.entries.begin(), state.entries.end(),
                         [&](const DataSourceEntry& entry) { return passesTab(entry, tab); });
  };
  json tabs = json::array();
  for (const auto& tab : kDataTabs)
    tabs.push_back({{"id", tab.id},
                    {"label", std::string(tab.label) + " (" + std::to_string(count(tab.id)) + ")"},
                    {"selected", tab.id == state.tab}});
  // While loading, the counters show a dash instead of a number that may soon be out of date; the
  // tab labels go on counting the entries held.
  const auto counter = [&](std::string_view label, std::string_view tab, std::string_view hint) {
    return json{{"label", label},
                {"value", state.loading ? std::string("—") : std::to_string(count(tab))},
                {"hint", hint}};
  };
  std::vector<std::size_t> shown;
  for (std::size_t i = 0; i < state.entries.size(); ++i)
    if (passesTab(state.entries[i], state.tab) && containsSearch(state.entries[i].name, state.search, false))
      shown.push_back(i);
  json emptyText = nullptr;
  // The empty text waits for a load that ended without error, so a failure is not taken for an
  // empty list. Its wording tells a list without entries from one where the tab or search hides
  // them all.
  if (!state.loading && state.error.empty() && shown.empty())
    emptyText = state.entries.empty()
                    ? "No data sources yet. Start a chat and Tavrel will guide you through adding one."
                    : "No sources match this view.";
  json view{{"loading", state.loading},
            {"loadingText", state.loading ? json("Loading live data sources...") : json(nullptr)},
            {"error", state.error.empty() ? json(nullptr) : json(state.error)},
            {"counters", json::array({counter("Files", "files", "Spreadsheets & documents"),
                                      counter("Connected", "connected", "External systems"),
                                      counter("Datasets", "datasets", "With stored records"),
                                      counter("Knowledge", "knowledge", "Documents available to AI")})},
            {"tabs", std::move(tabs)},
            {"search", state.search},
            {"emptyText", std::move(emptyText)}};
  // update merges the row fields into the view and would overwrite a field of the same name.
  view.update(rows.shownRows(shown));
  return view;
}

}  // namespace tavrel
