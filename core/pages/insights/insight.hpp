#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json_text.hpp"

namespace tavrel {

// One insight as the Tavrel API returns it; the fields the client reads. Every text is remote
// text, to be shown as plain text.
struct Insight {
  std::string id;  // `$id`
  std::string fingerprint;
  std::string title;
  std::optional<std::string> description;
  std::optional<std::string> severity;
  std::optional<std::string> status;
  std::optional<std::string> sourceLabel;
  std::optional<std::string> firstDetectedAt;
  std::optional<std::string> lastDetectedAt;
  std::optional<std::string> createdAt;  // `$createdAt`
  std::optional<double> occurrenceCount;
  std::optional<std::string> recommendedActions;  // only when the service sent text
  std::optional<std::string> evidenceJson;
  std::optional<std::string> verificationLink;
};

// The insights of a list answer: `data`, else `insights`, else none; entries that are not records
// or have no non-empty title are dropped. The server's order is kept.
std::vector<Insight> insightsOf(const json& answer);

// The identity the read and seen maps use: the fingerprint, else the id, else the title.
std::string insightKey(const Insight& insight);

// "resolved" and "dismissed"; a missing status counts as "new", which is open.
bool isClosedStatus(std::string_view status);
bool isOpen(const Insight& insight);

// Newest first by the first readable of last detection, first detection and creation; an insight
// with none of them goes last. Equal times keep the given order.
std::vector<Insight> sortByDetection(std::vector<Insight> insights);

struct InsightCounters {
  int open = 0;
  int highSeverity = 0;  // open ones whose severity is exactly "high"
  int closed = 0;
  int total = 0;
};
InsightCounters countInsights(std::span<const Insight> insights);

// "New" for a missing or empty status; otherwise underscores become blanks and each word starts
// upper case ("in_progress" reads "In Progress").
std::string statusLabel(const std::optional<std::string>& status);
// The recommended actions, one per line, trimmed, empty lines dropped.
std::vector<std::string> suggestedSteps(const Insight& insight);
// The evidence's `whyGenerated` text, when the evidence is a JSON record holding one.
std::optional<std::string> whyGenerated(const Insight& insight);

// How a card is drawn for a severity: "high", "medium" or "low" (every other value, and none).
struct SeverityStyle {
  std::string_view tone;
  std::string_view label;
  std::string_view icon;  // by its name in the icon set
};
const SeverityStyle& severityStyle(const std::optional<std::string>& severity);

}  // namespace tavrel
