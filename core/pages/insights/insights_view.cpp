/*
 * Builds the feed's JSON from the sorted insights and the page's flags. Counters are taken over
 * all insights, then the selected tab narrows the list, and each insight left becomes a card.
 * Nothing is kept between calls: the same input gives the same view, as even the current time
 * comes in with it.
 */
#include "core/pages/insights/insights_view.hpp"

#include <array>

#include "core/base/date_time_text.hpp"
#include "core/base/number_text.hpp"
#include "core/base/relative_time.hpp"
#include "core/page/page_context.hpp"

namespace tavrel {
namespace {

// The table's order is the order of the tabs on the page, and its ids are the values isInsightsTab
// accepts.
struct TabInfo {
  std::string_view id;
  std::string_view label;
};
constexpr std::array<TabInfo, 3> kTabs{{{"open", "Open"}, {"all", "All"}, {"closed", "Closed"}}};

bool startsWithHttp(std::string_view link) {
  auto lower = [](std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return out;
  };
  const auto head = lower(link.substr(0, 8));
  return head.starts_with("http://") || head.starts_with("https://");
}

json cardOf(const Insight& insight, const InsightsViewInput& input) {
  const auto& style = severityStyle(insight.severity);
  // Presence decides, not readability: the first detection is used only when there is no last one.
  // A text that cannot be parsed leaves the card's time empty.
  const auto& detectedText = insight.lastDetectedAt ? insight.lastDetectedAt : insight.firstDetectedAt;
  const auto detected = detectedText ? parseDateTimeMs(*detectedText) : std::nullopt;
  const bool open = isOpen(insight);
  // Missing values become empty texts, so each member is there on every card. "seen" appears only
  // above 1, so a count of 3 reads "Seen 3×" and a count of 1 reads nothing. A closed insight gets
  // no steps, even when it has recommended actions.
  json card{
      {"id", insight.id},
      {"key", insightKey(insight)},
      {"severity", {{"tone", style.tone}, {"label", style.label}, {"icon", style.icon}}},
      {"status", statusLabel(insight.status)},
      {"sourceLabel", insight.sourceLabel.value_or("")},
      {"title", insight.title},
      {"time", detected ? formatRelativeTime(static_cast<double>(*detected), static_cast<double>(input.nowMs),
                                             input.locale)
                        : ""},
      {"seen", insight.occurrenceCount && *insight.occurrenceCount > 1
                   ? "Seen " + plainNumberText(*insight.occurrenceCount) + "×"
                   : ""},
      {"description", insight.description.value_or("")},
      {"why", whyGenerated(insight).value_or("")},
      {"steps", open ? suggestedSteps(insight) : std::vector<std::string>{}},
      {"verifyUrl", insight.verificationLink && !insight.verificationLink->empty()
                        ? verificationUrl(*insight.verificationLink, input.portalUrl)
                        : ""},
  };
  return card;
}

}  // namespace

bool isInsightsTab(std::string_view tab) {
  for (const auto& known : kTabs)
    if (known.id == tab) return true;
  return false;
}

std::vector<Insight> insightsOfTab(std::span<const Insight> insights, std::string_view tab) {
  std::vector<Insight> shown;
  for (const auto& insight : insights) {
    const bool closed = insight.status && isClosedStatus(*insight.status);
    // Both sides are yes-or-no: on "closed" an insight must be closed, on "open" it must not be. A
    // closed one on "open" compares false with true and is left out. A tab name other than "all"
    // and "closed" acts like "open".
    if (tab == "all" || (tab == "closed") == closed) shown.push_back(insight);
  }
  return shown;
}

// Only http and https count as full addresses. "reports/7" becomes the path "/reports/7", and
// "mailto:x" becomes "/mailto:x", so another scheme is not passed through as one.
std::string verificationUrl(std::string_view link, std::string_view portalUrl) {
  if (startsWithHttp(link)) return std::string(link);
  // A path of the portal; one that does not start with "/" still stays on the portal's host.
  return portalPageUrl(portalUrl, link.starts_with('/') ? link : "/" + std::string(link));
}

json insightsView(const InsightsViewInput& input) {
  // Counted before the tab narrows the list, so the numbers in the tab labels do not change with
  // the selection.
  const auto counters = countInsights(input.insights);
  const auto shown = insightsOfTab(input.insights, input.tab);
  json tabs = json::array();
  for (const auto& tab : kTabs) {
    const int count = tab.id == "open"     ? counters.open
                      : tab.id == "closed" ? counters.closed
                                           : counters.total;
    tabs.push_back({{"id", tab.id},
                    {"label", std::string(tab.label) + " (" + std::to_string(count) + ")"},
                    {"selected", tab.id == input.tab}});
  }
  // Stays null unless the list is really known to be empty: while loading or after an error, an
  // empty tab gets no such text. "open" and "all" share the second wording.
  json empty;
  if (!input.loading && input.error.empty() && shown.empty()) {
    empty = input.tab == "closed"
                ? json{{"title", "No closed insights yet"},
                       {"text", "Insights you resolve or dismiss will appear here."},
                       {"portalLink", false}}
                : json{{"title", "No insights yet"},
                       {"text",
                        "The AI Feed is built from your connected data sources. Click Generate to create "
                        "insights now, or wait for the daily server-side refresh."},
                       {"portalLink", true}};
  }
  json cards = json::array();
  for (const auto& insight : shown) cards.push_back(cardOf(insight, input));
  // An error blanks only the counters; the tab labels keep their numbers and the cards from the
  // last good load stay.
  return {
      {"loading", input.loading},
      {"generating", input.generating},
      {"error", input.error},
      {"tab", input.tab},
      {"portalFeedUrl", portalPageUrl(input.portalUrl, "/ai-feed")},
      {"counters", input.error.empty() ? json{{"open", counters.open},
                                              {"highSeverity", counters.highSeverity},
                                              {"closed", counters.closed},
                                              {"total", counters.total}}
                                       : json()},
      {"tabs", std::move(tabs)},
      {"empty", std::move(empty)},
      {"cards", std::move(cards)},
  };
}

}  // namespace tavrel
