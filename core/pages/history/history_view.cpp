/*
 * Turns the history state into the JSON the page shows, in two steps. historyRows builds a row for
 * every conversation, whatever the filter, and historyView then picks by position the ones that
 * pass. Both count positions in `state.conversations`, so the rows must have been built from the
 * same list in the same order.
 */
#include "core/pages/history/history_view.hpp"

#include "core/base/relative_time.hpp"
#include "core/base/search_text.hpp"
#include "core/pages/history/history_rules.hpp"

namespace tavrel {
namespace {

json badgeView(const std::optional<std::string>& source) {
  const auto badge = sourceBadgeOf(source);
  if (!badge) return nullptr;
  return {{"label", badge->label},
          {"background", badge->background},
          {"text", badge->text},
          {"border", badge->border}};
}

}  // namespace

json historyRows(const HistoryState& state, double nowMs, std::string_view locale) {
  json rows = json::array();
  for (const auto& conversation : state.conversations) {
    const auto timeMs = shownTimeMs(conversation);
    // An unset optional equals no string, so without an edit no row is editing; `busyId` below
    // works the same way.
    const bool editing = state.editingId == conversation.id;
    rows.push_back({{"id", conversation.id},
                    {"name", conversation.name},
                    {"time", timeMs ? formatRelativeTime(*timeMs, nowMs, locale) : ""},
                    {"badge", badgeView(conversation.source)},
                    {"editing", editing},
                    {"editText", editing ? json(state.editText) : json(nullptr)},
                    {"busy", state.busyId == conversation.id}});
  }
  return rows;
}

json historyView(const HistoryState& state, const ListRows& rows) {
  std::vector<std::size_t> shown;
  for (std::size_t i = 0; i < state.conversations.size(); ++i)
    if (containsSearch(state.conversations[i].name, state.filter, true)) shown.push_back(i);
  const bool none = state.conversations.empty();
  // An empty list proves nothing while a load runs or after one failed, so this text waits for a
  // finished load without an error.
  const bool emptyText = !state.loading && state.error.empty() && none;
  // Needs at least one conversation, so the empty and no-match texts never show together: three
  // conversations and no hit set this one, no conversations at all leave it unset.
  const bool noMatch = !none && shown.empty();
  json view{{"loading", state.loading},
            {"error", state.error.empty() ? json(nullptr) : json(state.error)},
            {"loadingText", state.loading && none ? json("Loading history...") : json(nullptr)},
            {"emptyText",
             emptyText ? json("No conversations yet. Start a chat and it will appear here.") : json(nullptr)},
            {"noMatchText", noMatch ? json("No conversations match") : json(nullptr)},
            {"filter", state.filter}};
  view.update(rows.shownRows(shown));
  return view;
}

}  // namespace tavrel
