/*
 * Covers what the history page shows for a conversation and how the list is ordered, filtered and
 * rendered. Sorting and the time helpers work on single summaries, while historyView picks the one
 * text that fits the state and lists the matching rows by index. historyRows gives the
 * conversations unfiltered, so those indices stay valid as the filter changes.
 */
#include "core/pages/history/history_rules.hpp"

#include <gtest/gtest.h>

#include "core/base/relative_time.hpp"
#include "core/base/search_text.hpp"
#include "core/pages/history/history_view.hpp"

namespace tavrel {
namespace {

constexpr double kNow = 1'767'225'600'000;  // 2026-01-01T00:00:00Z

TEST(FormatRelativeTime, CountsWholeUnitsUpToAWeekThenGivesTheDate) {
  struct Case {
    double agoMs;
    std::string_view want;
  };
  // The values sit on either side of each step, as units are cut off and not rounded: 3599999 ms
  // is 59.99 minutes and still reads "59m ago". Exactly seven days, 604800000 ms, is the first age
  // told as a date.
  for (auto [agoMs, want] : std::initializer_list<Case>{
           {-5000, "Just now"},  // ahead of the clock
           {0, "Just now"},
           {59999, "Just now"},
           {60000, "1m ago"},
           {3599999, "59m ago"},
           {3600000, "1h ago"},
           {86399999, "23h ago"},
           {86400000, "1d ago"},
           {604799999, "6d ago"},
       })
    EXPECT_EQ(formatRelativeTime(kNow - agoMs, kNow, "en-US"), want) << agoMs;
  EXPECT_EQ(formatRelativeTime(kNow - 604800000, kNow, "en-US"), shortDateText(kNow - 604800000, "en-US"));
  EXPECT_NE(shortDateText(kNow, "en-US"), shortDateText(kNow, "de-DE"));
}

TEST(SourceBadge, KnownSourcesHaveTheirLabelsOthersNone) {
  struct Case {
    std::optional<std::string> source;
    std::optional<std::string_view> label;
  };
  for (const auto& [source, label] : std::initializer_list<Case>{
           {"chat", "Portal"},
           {"tavrel-agent", "Agent"},
           {"investigation", "Investigation"},
           {"feed", "AI Feed"},
           {"data", "Data"},
           {"insights", "Insights"},
           {"Chat", std::nullopt},
           {"", std::nullopt},
           {std::nullopt, std::nullopt},
       }) {
    // The label is read only when there is a badge, so a missing one compares as nullopt. The
    // match is exact, which is why "Chat" has none.
    const auto badge = sourceBadgeOf(source);
    EXPECT_EQ(badge ? std::optional(badge->label) : std::nullopt, label) << source.value_or("(none)");
  }
  EXPECT_EQ(sourceBadgeOf("feed")->text, "#B45309");
}

TEST(HistoryRules, SortsByLastChangeWithMissingTimesLastAndPicksTheShownTime) {
  // These times are in seconds and zero means missing, whereas shownTimeMs answers in
  // milliseconds: 50 becomes 50000.
  std::vector<ConversationSummary> rows{
      {.id = "a", .created_at = 50, .updated_at = 0},
      {.id = "b", .created_at = 1, .updated_at = 200},
      {.id = "c", .created_at = 0, .updated_at = 0},
      {.id = "d", .created_at = 1, .updated_at = 300},
  };
  sortByUpdate(rows);
  std::vector<std::string> ids;
  for (const auto& row : rows) ids.push_back(row.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"d", "b", "a", "c"}));
  EXPECT_EQ(shownTimeMs(rows[2]), 50000);  // its creation, having no last change
  EXPECT_EQ(shownTimeMs(rows[3]), std::nullopt);
  EXPECT_EQ(shownTimeMs({.updated_at = std::nan("")}), std::nullopt);
}

TEST(SearchText, IgnoresCaseAndOptionallyAccents) {
  EXPECT_TRUE(containsSearch("Café Résumé", "  cafe RESUME ", true));
  EXPECT_FALSE(containsSearch("Café Résumé", "cafe", false));
  // Accents still count here, but É and é must match as the same letter in two cases.
  EXPECT_TRUE(containsSearch("Café Résumé", "CAFÉ", false));
  EXPECT_TRUE(containsSearch("anything", "   ", false));
  EXPECT_TRUE(containsSearch("שלום עולם", "עולם", true));
}

TEST(HistoryView, StatesFollowLoadingErrorRowsAndFilter) {
  // A fresh state counts as loading, so the first check needs no setup.
  HistoryState state;
  const ListRows rows("page.history.rows");
  EXPECT_EQ(historyView(state, rows)["loadingText"], "Loading history...");
  state.loading = false;
  EXPECT_EQ(historyView(state, rows)["emptyText"],
            "No conversations yet. Start a chat and it will appear here.");
  state.error = "Failed to load conversations (500)";
  // The list is still empty, but an error must not be passed off as having no conversations.
  EXPECT_TRUE(historyView(state, rows)["emptyText"].is_null());
  state.conversations.push_back({.id = "x", .name = "<b>Bold</b>"});
  state.conversations.push_back({.id = "y", .name = "Bold moves"});
  state.filter = "nothing like it";
  auto view = historyView(state, rows);
  EXPECT_EQ(view["noMatchText"], "No conversations match");
  EXPECT_EQ(view["shown"], json::array());
  // The filter is matched as plain text, brackets included, so it finds only the first name.
  state.filter = "<B>";
  view = historyView(state, rows);
  EXPECT_EQ(view["shown"], json::array({0}));
  EXPECT_TRUE(view["noMatchText"].is_null());
  state.filter = "bold";
  EXPECT_EQ(historyView(state, rows)["shown"], json::array({0, 1}));
  // The rows are every conversation, whatever the filter, with the name as it is.
  const auto all = historyRows(state, kNow, "en-US");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]["name"], "<b>Bold</b>");
}

}  // namespace
}  // namespace tavrel
