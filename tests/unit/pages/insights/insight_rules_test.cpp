/*
 * Takes insights from the service's json to what the user reads. insightsOf builds the records and
 * drops what it can't use; other functions derive a key, status, severity style, steps, reason and
 * link from one record, or sort, count and announce a list. Date texts go through parseDateTimeMs
 * before they are compared or told relative to now. The tests share no state beyond a helper that
 * makes a titled record.
 */
#include <gtest/gtest.h>

#include "core/base/date_time_text.hpp"
#include "core/base/relative_time.hpp"
#include "core/frame/insight_announcement.hpp"
#include "core/pages/insights/insight.hpp"
#include "core/pages/insights/insights_view.hpp"

namespace tavrel {
namespace {

Insight titled(std::string title) {
  // Everything but the title keeps its default, so each test sets just the fields it is about.
  Insight insight;
  insight.title = std::move(title);
  return insight;
}

TEST(InsightsOf, TakesDataElseInsightsAndDropsUntitledEntries) {
  struct Case {
    const char* name;
    json answer;
    std::vector<std::string> titles;
  };
  // Only the first of the five entries in "data" has a title that is non-empty text. An empty
  // "data" list still wins over "insights", as the choice goes by presence and not by content.
  for (const auto& [name, answer, want] : std::initializer_list<Case>{
           {"data", {{"data", {{{"title", "a"}}, {{"title", ""}}, {{"title", 5}}, 7, {{"x", 1}}}}}, {"a"}},
           {"insights", {{"insights", {{{"title", "b"}}}}}, {"b"}},
           {"data first", {{"data", json::array()}, {"insights", {{{"title", "b"}}}}}, {}},
           {"neither", json::object(), {}},
           {"not a list", {{"data", "x"}}, {}},
           {"not a record", json::array(), {}},
       }) {
    std::vector<std::string> titles;
    for (const auto& insight : insightsOf(answer)) titles.push_back(insight.title);
    EXPECT_EQ(titles, want) << name;
  }
}

TEST(InsightsOf, ReadsOnlyFieldsOfTheirKind) {
  // Each field but the title has the wrong json type: a number for text, text for a number, a
  // list, and a record where its json text is expected. Such a field is left unset while the
  // insight itself is kept.
  const auto insights = insightsOf(json{{"data",
                                         {{{"title", "t"},
                                           {"severity", 3},
                                           {"occurrence_count", "4"},
                                           {"recommended_actions", json::array({"a"})},
                                           {"evidence_json", json{{"whyGenerated", "w"}}}}}}});
  ASSERT_EQ(insights.size(), 1u);
  EXPECT_FALSE(insights[0].severity);
  EXPECT_FALSE(insights[0].occurrenceCount);
  EXPECT_TRUE(suggestedSteps(insights[0]).empty());
  EXPECT_FALSE(whyGenerated(insights[0]));
  EXPECT_EQ(severityStyle(insights[0].severity).label, "Low");
}

TEST(InsightKey, FingerprintThenIdThenTitle) {
  // The fields are filled from the weakest key to the strongest, so each check shows the new one
  // winning over those already there.
  Insight insight = titled("title");
  EXPECT_EQ(insightKey(insight), "title");
  insight.id = "id";
  EXPECT_EQ(insightKey(insight), "id");
  insight.fingerprint = "fp";
  EXPECT_EQ(insightKey(insight), "fp");
}

TEST(InsightStatus, LabelsAndOpenness) {
  struct Case {
    std::optional<std::string> status;
    std::string label;
    bool open;
  };
  for (const auto& [status, label, open] : std::initializer_list<Case>{
           {std::nullopt, "New", true},
           {"", "New", true},
           {"in_review", "In Review", true},
           {"in_progress", "In Progress", true},
           {"resolved", "Resolved", false},
           {"dismissed", "Dismissed", false},
           {"Resolved", "Resolved", true},  // only the exact closed statuses close
       }) {
    Insight insight = titled("t");
    insight.status = status;
    EXPECT_EQ(statusLabel(status), label);
    EXPECT_EQ(isOpen(insight), open) << label;
  }
}

TEST(SortByDetection, NewestFirstByTheFirstReadableTimeStableOtherwise) {
  // The arguments follow the order in which the times are tried; one that can't be read is passed
  // over for the next.
  auto at = [](std::string title, std::optional<std::string> last, std::optional<std::string> first,
               std::optional<std::string> created) {
    Insight insight = titled(std::move(title));
    insight.lastDetectedAt = std::move(last);
    insight.firstDetectedAt = std::move(first);
    insight.createdAt = std::move(created);
    return insight;
  };
  // "last" is 22:00 UTC on January 3 once its offset is taken off, so it leads the midnight of
  // that day. "tie a" has no time of day and equals "created", so the two keep their input order.
  // "old" lies before 1970 and has a negative time, yet must come ahead of the entries without
  // one; treating a missing time as zero would put them in front of it.
  std::vector<Insight> insights{
      at("none", std::nullopt, std::nullopt, "garbage"),
      at("created", std::nullopt, std::nullopt, "2026-01-02T00:00:00Z"),
      at("unreadable last, first", "soon", "2026-01-03T00:00:00Z", std::nullopt),
      at("last", "2026-01-04T00:00:00+02:00", "2020-01-01", std::nullopt),
      at("tie a", "2026-01-02", std::nullopt, std::nullopt),
      at("old", "1969-12-31T00:00:00Z", std::nullopt, std::nullopt),
      at("none 2", std::nullopt, std::nullopt, std::nullopt),
  };
  std::vector<std::string> order;
  for (const auto& insight : sortByDetection(insights)) order.push_back(insight.title);
  EXPECT_EQ(order, (std::vector<std::string>{"last", "unreadable last, first", "created", "tie a", "old",
                                             "none", "none 2"}));
}

TEST(CountInsights, OpenHighClosedTotal) {
  // The second insight is high but dismissed, so it counts as closed and not as high severity.
  // "High" with a capital is not counted either, which leaves one.
  std::vector<Insight> insights(4, titled("t"));
  insights[0].severity = "high";
  insights[1].severity = "high";
  insights[1].status = "dismissed";
  insights[2].severity = "High";
  const auto counters = countInsights(insights);
  EXPECT_EQ(counters.open, 3);
  EXPECT_EQ(counters.highSeverity, 1);
  EXPECT_EQ(counters.closed, 1);
  EXPECT_EQ(counters.total, 4);
}

TEST(SuggestedSteps, OneTrimmedStepPerNonEmptyLine) {
  Insight insight = titled("t");
  // Lines end in \n; the \r before it goes with the trimming, and a line of blanks gives no step.
  insight.recommendedActions = "  first \r\n\n\t second\n   \nthird";
  EXPECT_EQ(suggestedSteps(insight), (std::vector<std::string>{"first", "second", "third"}));
}

TEST(WhyGenerated, OnlyFromAJsonRecord) {
  struct Case {
    std::optional<std::string> evidence;
    std::optional<std::string> why;
  };
  // The evidence is json kept as text. Text that doesn't parse, or parses to something other than
  // a record, gives no reason instead of an exception.
  for (const auto& [evidence, why] : std::initializer_list<Case>{
           {R"({"whyGenerated":"because"})", "because"},
           {R"({"whyGenerated":5})", std::nullopt},
           {R"(["whyGenerated"])", std::nullopt},
           {"{broken", std::nullopt},
           {std::nullopt, std::nullopt},
       }) {
    Insight insight = titled("t");
    insight.evidenceJson = evidence;
    EXPECT_EQ(whyGenerated(insight), why) << evidence.value_or("none");
  }
}

TEST(VerificationUrl, HttpAddressesAsTheyAreEverythingElseOnThePortal) {
  struct Case {
    std::string link, want;
  };
  // The portal address ends in a slash and "/data-sources" starts with one, but the result has a
  // single slash. "httpx:evil" begins like http without being that scheme, so it is treated as a
  // path.
  for (const auto& [link, want] : std::initializer_list<Case>{
           {"https://example.test/x", "https://example.test/x"},
           {"HTTP://example.test/x", "HTTP://example.test/x"},
           {"/data-sources", "https://portal.test/data-sources"},
           {"javascript:alert(1)", "https://portal.test/javascript:alert(1)"},
           {"httpx:evil", "https://portal.test/httpx:evil"},
           {".evil.test/x", "https://portal.test/.evil.test/x"},  // stays on the portal's host
       })
    EXPECT_EQ(verificationUrl(link, "https://portal.test/"), want) << link;
}

TEST(SeverityStyle, UnknownAndMissingSeveritiesTakeTheLowRow) {
  EXPECT_EQ(severityStyle("high").icon, "shield-alert");
  EXPECT_EQ(severityStyle("medium").label, "Medium");
  EXPECT_EQ(severityStyle("critical").tone, "low");
  EXPECT_EQ(severityStyle(std::nullopt).label, "Low");
}

TEST(ParseDateTimeMs, IsoFormsAndRefusals) {
  struct Case {
    std::string_view text;
    std::optional<std::int64_t> want;
  };
  // A text without an offset is read as UTC. 01:30 adds 5400000 ms to midnight, and midnight at
  // -0130 gives the same moment. Days that don't exist, hour 24 and anything left over after the
  // zone are refused.
  for (const auto& [text, want] : std::initializer_list<Case>{
           {"2026-01-01", 1767225600000},
           {"2026-01-01T00:00:00Z", 1767225600000},
           {"2026-01-01T00:00:00.250Z", 1767225600250},
           {"2026-01-01 01:30", 1767231000000},
           {"2026-01-01T02:00:00+02:00", 1767225600000},
           {"2026-01-01T00:00:00-0130", 1767231000000},
           {"2026-02-30", std::nullopt},
           {"2026-01-01T24:00", std::nullopt},
           {"2026-01-01T00:00:00+2", std::nullopt},
           {"yesterday", std::nullopt},
           {"", std::nullopt},
           {"2026-01-01T00:00:00Zjunk", std::nullopt},
       })
    EXPECT_EQ(parseDateTimeMs(text), want) << text;
}

// The feed's card times: the service's date texts, read, then told relative to now.
TEST(FormatRelativeTime, OfTheServicesDateTexts) {
  const std::int64_t now = 1767225600000;  // 2026-01-01T00:00:00Z
  const auto relative = [now](std::string_view time, std::string_view locale) -> std::string {
    const auto ms = parseDateTimeMs(time);
    // A text that can't be read gives an empty string, so the card shows no time rather than a
    // wrong one.
    return ms ? formatRelativeTime(static_cast<double>(*ms), static_cast<double>(now), locale) : "";
  };
  struct Case {
    std::string_view time, want;
  };
  for (const auto& [time, want] : std::initializer_list<Case>{
           {"2026-01-01T00:00:30Z", "Just now"},  // in the future
           {"2025-12-31T23:59:00.001Z", "Just now"},
           {"2025-12-31T23:59:00Z", "1m ago"},
           {"2025-12-31T23:00:00.001Z", "59m ago"},
           {"2025-12-31T23:00:00Z", "1h ago"},
           {"2025-12-31T00:00:00Z", "1d ago"},
           {"2025-12-25T00:00:00.001Z", "6d ago"},
           {"2025-12-20T12:00:00Z", "12/20/25"},
           {"", ""},
           {"not a time", ""},
       })
    EXPECT_EQ(relative(time, "en-US"), want) << time;
  EXPECT_EQ(relative("2025-12-20T12:00:00Z", "de-DE"), "20.12.25");
}

TEST(InsightAnnouncement, RanksAndTexts) {
  Insight insight = titled("t");
  struct Case {
    std::optional<std::string> severity;
    std::string_view minimum;
    bool passes;
  };
  // A missing severity still passes "medium". An unknown severity falls short of "high", and an
  // unknown minimum doesn't hold "critical" back.
  for (const auto& [severity, minimum, passes] : std::initializer_list<Case>{
           {"high", "medium", true},
           {"low", "medium", false},
           {std::nullopt, "medium", true},
           {"critical", "high", false},
           {"critical", "bogus", true},
           {"low", "low", true},
       }) {
    insight.severity = severity;
    EXPECT_EQ(passesMinSeverity(insight, minimum), passes) << severity.value_or("none") << " " << minimum;
  }
  // Four insights but three body lines: the title counts them all, while the body takes the first
  // three in the order given. The two without a severity are labelled MEDIUM.
  std::vector<Insight> fresh(4, titled("x"));
  fresh[0].severity = "low";
  fresh[1].severity = "critical";
  const auto announcement = announcementOf(fresh);
  EXPECT_EQ(announcement.title, "4 new insights from Tavrel");
  EXPECT_EQ(announcement.body, "[LOW] x\n[CRITICAL] x\n[MEDIUM] x");
  // A single insight is announced by its own title instead of a count.
  EXPECT_EQ(announcementOf(std::span(fresh).first(1)).title, "x");
}

}  // namespace
}  // namespace tavrel
