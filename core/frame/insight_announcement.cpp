/*
 * Ranks severities as numbers so that they can be compared, and builds the text that announces
 * fresh insights.
 */
#include "core/frame/insight_announcement.hpp"

#include <algorithm>

namespace tavrel {

int severityRank(const std::optional<std::string>& severity) {
  if (severity == "high") return 3;
  if (severity == "low") return 1;
  return 2;
}

bool passesMinSeverity(const Insight& insight, std::string_view minSeverity) {
  // The minimum goes through the same ranking, so an unrecognised one counts as 2: it lets medium
  // and high through and holds back low.
  return severityRank(insight.severity) >= severityRank(std::string(minSeverity));
}

InsightAnnouncement announcementOf(std::span<const Insight> fresh) {
  InsightAnnouncement announcement;
  announcement.title =
      fresh.size() == 1 ? fresh.front().title : std::to_string(fresh.size()) + " new insights from Tavrel";
  for (std::size_t i = 0; i < std::min<std::size_t>(fresh.size(), 3); ++i) {
    auto severity = fresh[i].severity.value_or("medium");
    // Shifts ASCII letters only, so the bytes of any other character stay intact.
    std::transform(severity.begin(), severity.end(), severity.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    if (i > 0) announcement.body += '\n';
    announcement.body += "[" + severity + "] " + fresh[i].title;
  }
  return announcement;
}

}  // namespace tavrel
