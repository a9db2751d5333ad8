/*
 * Reads insights out of a service answer and derives from them what the feed needs: identity,
 * order, counters and display texts. insightsOf produces the records, sortByDetection orders them,
 * and the other functions read finished records without changing them. isClosedStatus is the one
 * place that decides what counts as closed, and isOpen and the counters build on it.
 */
#include "core/pages/insights/insight.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/base/date_time_text.hpp"

namespace tavrel {
namespace {

std::optional<std::string> text(const json& record, std::string_view name) {
  return stringField(record, name);
}

Insight insightOf(const json& record) {
  Insight insight{
      .id = text(record, "$id").value_or(""),
      .fingerprint = text(record, "fingerprint").value_or(""),
      .title = text(record, "title").value_or(""),
      .description = text(record, "description"),
      .severity = text(record, "severity"),
      .status = text(record, "status"),
      .sourceLabel = text(record, "source_label"),
      .firstDetectedAt = text(record, "first_detected_at"),
      .lastDetectedAt = text(record, "last_detected_at"),
      .createdAt = text(record, "$createdAt"),
      .recommendedActions = text(record, "recommended_actions"),
      .evidenceJson = text(record, "evidence_json"),
      .verificationLink = text(record, "verification_link"),
  };
  // A count sent as text or null is left unset, since get<double>() is reached only for a JSON
  // number.
  if (auto count = record.find("occurrence_count"); count != record.end() && count->is_number())
    insight.occurrenceCount = count->get<double>();
  return insight;
}

// The newline is not in the set because suggestedSteps has already split at it; "\r" is, so lines
// ending in "\r\n" come out without a trailing "\r".
std::string_view trimmed(std::string_view line) {
  const auto first = line.find_first_not_of(" \t\r\f\v");
  if (first == std::string_view::npos) return {};
  return line.substr(first, line.find_last_not_of(" \t\r\f\v") - first + 1);
}

// A time that is present but cannot be parsed does not end the search; the next one is tried. 0
// stands for no readable time.
std::int64_t sortTime(const Insight& insight) {
  for (const auto* time : {&insight.lastDetectedAt, &insight.firstDetectedAt, &insight.createdAt})
    if (*time)
      if (auto ms = parseDateTimeMs(**time)) return *ms;
  return 0;
}

}  // namespace

std::vector<Insight> insightsOf(const json& answer) {
  const json* list = firstPresent(answer, {"data", "insights"});
  std::vector<Insight> insights;
  if (!list || !list->is_array()) return insights;
  for (const auto& entry : *list) {
    if (!entry.is_object()) continue;
    auto insight = insightOf(entry);
    if (!insight.title.empty()) insights.push_back(std::move(insight));
  }
  return insights;
}

std::string insightKey(const Insight& insight) {
  // Insights with neither fingerprint nor id share a key when their titles are equal. insightsOf
  // drops empty titles, so the records it returns get a non-empty key.
  if (!insight.fingerprint.empty()) return insight.fingerprint;
  if (!insight.id.empty()) return insight.id;
  return insight.title;
}

bool isClosedStatus(std::string_view status) {
  return status == "resolved" || status == "dismissed";
}

bool isOpen(const Insight& insight) {
  return !insight.status || !isClosedStatus(*insight.status);
}

std::vector<Insight> sortByDetection(std::vector<Insight> insights) {
  // Each time is parsed once here and carried along, not parsed again at every comparison.
  std::vector<std::pair<std::int64_t, Insight>> timed;
  timed.reserve(insights.size());
  for (auto& insight : insights) {
    const auto time = sortTime(insight);
    timed.emplace_back(time, std::move(insight));
  }
  // Time 0 (none readable) sorts after all others, also after times before 1970.
  std::stable_sort(timed.begin(), timed.end(), [](const auto& a, const auto& b) {
    // Exactly one side without a time: the other goes first. Times 0, -5 and 10 end up as 10, -5,
    // 0, where plain descending order would put 0 before -5.
    if ((a.first == 0) != (b.first == 0)) return b.first == 0;
    return a.first > b.first;
  });
  insights.clear();
  for (auto& [time, insight] : timed) insights.push_back(std::move(insight));
  return insights;
}

InsightCounters countInsights(std::span<const Insight> insights) {
  InsightCounters counters;
  counters.total = static_cast<int>(insights.size());
  for (const auto& insight : insights) {
    if (!isOpen(insight)) continue;
    ++counters.open;
    if (insight.severity == "high") ++counters.highSeverity;
  }
  // Taken as the remainder, so open and closed always add up to the total.
  counters.closed = counters.total - counters.open;
  return counters;
}

std::string statusLabel(const std::optional<std::string>& status) {
  if (!status || status->empty()) return "New";
  std::string label = *status;
  bool wordStart = true;
  for (auto& c : label) {
    if (c == '_') c = ' ';
    // Only a to z are raised, so the bytes of non-ASCII letters stay intact. An underscore is
    // already a blank when `wordStart` is set, which is how the "p" of "in_progress" is raised.
    if (wordStart && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    wordStart = c == ' ';
  }
  return label;
}

std::vector<std::string> suggestedSteps(const Insight& insight) {
  std::vector<std::string> steps;
  if (!insight.recommendedActions) return steps;
  std::string_view rest = *insight.recommendedActions;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const auto line = trimmed(rest.substr(0, end));
    if (!line.empty()) steps.emplace_back(line);
    // The last line has no newline after it. Without this break, npos + 1 would wrap to 0, nothing
    // would be removed and the loop would not end.
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return steps;
}

std::optional<std::string> whyGenerated(const Insight& insight) {
  if (!insight.evidenceJson) return std::nullopt;
  // Evidence that is not a JSON record is read as an empty one, so it ends as no text and not as
  // an error.
  auto why = stringField(parseJsonObjectOrEmpty(*insight.evidenceJson), "whyGenerated");
  if (why && why->empty()) return std::nullopt;
  return why;
}

const SeverityStyle& severityStyle(const std::optional<std::string>& severity) {
  static constexpr std::array<SeverityStyle, 3> kStyles{{
      {"high", "High", "shield-alert"},
      {"medium", "Medium", "triangle-alert"},
      {"low", "Low", "info"},
  }};
  for (const auto& style : kStyles)
    if (severity == style.tone) return style;
  // The fallback is picked by position, so "low" must stay third in the table. The table is
  // static, which keeps the returned reference valid after the call.
  return kStyles[2];
}

}  // namespace tavrel
