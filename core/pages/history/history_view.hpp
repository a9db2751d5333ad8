#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/chat/conversation_endpoints.hpp"
#include "core/page/list_rows.hpp"

namespace tavrel {

// What the history page holds: the conversations shown, and what the user is doing to them.
struct HistoryState {
  std::vector<ConversationSummary> conversations;
  bool loading = true;
  std::string error;
  std::optional<std::string> editingId;  // the one row whose name is being edited
  std::string editText;
  std::optional<std::string> busyId;  // the row whose rename or delete runs
  std::string filter;                 // narrows the rows by name, on this side only
};

// The rows of "page.history.rows": every conversation, with its badge and its relative time at
// `nowMs`.
json historyRows(const HistoryState& state, double nowMs, std::string_view locale);

// The "page.history" slice: which of `rows` pass the filter, and the texts of the loading, empty
// and no-match states.
json historyView(const HistoryState& state, const ListRows& rows);

}  // namespace tavrel
