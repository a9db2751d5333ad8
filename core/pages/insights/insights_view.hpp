#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/pages/insights/insight.hpp"
#include "core/base/json_text.hpp"

namespace tavrel {

// The feed's tabs: "open" (the first), "all" and "closed".
bool isInsightsTab(std::string_view tab);
// The insights a tab shows, in the given order.
std::vector<Insight> insightsOfTab(std::span<const Insight> insights, std::string_view tab);

// A verification link as the card opens it: an http(s) address unchanged, anything else as a
// path of the web portal below `portalUrl`.
std::string verificationUrl(std::string_view link, std::string_view portalUrl);

struct InsightsViewInput {
  std::span<const Insight> insights;  // sorted
  bool loading = false;
  bool generating = false;
  std::string_view error;
  std::string_view tab = "open";
  std::string_view portalUrl;
  std::int64_t nowMs = 0;
  std::string_view locale = "en-US";
};

// The "page.insights" slice: {loading, generating, error, portalFeedUrl, counters (null while an
// error shows), tabs [{id, label, selected}], empty (null or {title, text, portalLink}), cards}.
json insightsView(const InsightsViewInput& input);

}  // namespace tavrel
