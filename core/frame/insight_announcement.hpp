#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/pages/insights/insight.hpp"

namespace tavrel {

// The rank of a severity for announcing: "high" 3, "medium" 2, "low" 1; a missing severity, and
// one that is not among these, rank 2.
int severityRank(const std::optional<std::string>& severity);
// The insight's severity ranks at least as high as `minSeverity`.
bool passesMinSeverity(const Insight& insight, std::string_view minSeverity);

// What a toast and a desktop notification say about new insights (at least one): the title of
// the one, or "N new insights from Tavrel"; the body has a line "[SEVERITY] title" for each of
// the first three.
struct InsightAnnouncement {
  std::string title;
  std::string body;
};
InsightAnnouncement announcementOf(std::span<const Insight> fresh);

}  // namespace tavrel
