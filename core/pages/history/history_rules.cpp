/*
 * Makes the decisions behind a conversation list: which badge a source gets, in what order
 * conversations stand and which moment is shown. The functions share no state beyond a constant
 * table, and only sortByUpdate changes its argument.
 */
#include "core/pages/history/history_rules.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace tavrel {
namespace {

struct ListedSource {
  std::string_view source;
  SourceBadge badge;
};

constexpr std::array kSources{
    ListedSource{"chat", {"Portal", "#EFF6FF", "#1D4ED8", "#BFDBFE"}},
    ListedSource{"tavrel-agent", {"Agent", "#ECFDF5", "#047857", "#A7F3D0"}},
    ListedSource{"investigation", {"Investigation", "#F5F3FF", "#6D28D9", "#DDD6FE"}},
    ListedSource{"feed", {"AI Feed", "#FFFBEB", "#B45309", "#FDE68A"}},
    ListedSource{"data", {"Data", "#ECFEFF", "#0E7490", "#A5F3FC"}},
    ListedSource{"insights", {"Insights", "#FDF2F8", "#BE185D", "#FBCFE8"}},
};

// NaN compares false with everything, which would break the ordering std::stable_sort relies on,
// so a non-finite time counts as 0.
double sortTime(double seconds) {
  return std::isfinite(seconds) ? seconds : 0;
}

}  // namespace

std::optional<SourceBadge> sourceBadgeOf(const std::optional<std::string>& source) {
  if (!source) return std::nullopt;
  // The match is exact and case-sensitive: "chat" gets a badge, "Chat" gets none.
  for (const auto& listed : kSources)
    if (listed.source == *source) return listed.badge;
  return std::nullopt;
}

void sortByUpdate(std::vector<ConversationSummary>& conversations) {
  std::stable_sort(conversations.begin(), conversations.end(),
                   [](const ConversationSummary& a, const ConversationSummary& b) {
                     return sortTime(a.updated_at) > sortTime(b.updated_at);
                   });
}

std::optional<double> shownTimeMs(const ConversationSummary& conversation) {
  // The first finite, non-zero time wins: updated_at 0 with created_at 1700000000 gives
  // 1700000000000.
  for (double seconds : {conversation.updated_at, conversation.created_at})
    if (std::isfinite(seconds) && seconds != 0) return seconds * 1000;
  return std::nullopt;
}

}  // namespace tavrel
