/*
 * Checks the path from a usage answer to what the meter shows: usageRecordOf reads the JSON,
 * usageLevel and usagePercent grade the record, and usageMeterState turns it into the texts of the
 * view. The record helper builds inputs directly, so the grading and meter tests do not depend on
 * the reader. Numbers appear both in full, grouped by locale, and shortened by shortTokenCount.
 */
#include "core/services/usage_record.hpp"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

// An empty percentage means that the answer gave none, which is not the same input as 0.
UsageRecord record(double used, double limit, std::optional<double> percentage, std::string plan = "free",
                   bool throttled = false) {
  return UsageRecord{used, limit, percentage, throttled, std::move(plan)};
}

TEST(UsageRecord, LevelFollowsThePercentHeldWithin0To100) {
  struct Case {
    std::optional<double> percentage;
    bool throttled;
    const char* level;
    double percent;
  };
  // The levels begin at 70, 90 and 100, each bound included. Throttling forces exceeded whatever
  // the percentage, yet leaves the percent shown at 10.
  for (auto [percentage, throttled, level, percent] : std::initializer_list<Case>{
           {69.9, false, "normal", 69.9},
           {70, false, "warning", 70},
           {89.99, false, "warning", 89.99},
           {90, false, "critical", 90},
           {100, false, "exceeded", 100},
           {140, false, "exceeded", 100},
           {-5, false, "normal", 0},
           {std::nullopt, false, "normal", 0},
           {10, true, "exceeded", 10},
       }) {
    // Used and limit are fixed at 1 of 10, so the row without a percentage shows that none is
    // worked out from them: it gives 0, not 10.
    const auto r = record(1, 10, percentage, "free", throttled);
    EXPECT_EQ(usageLevelName(usageLevel(r)), level) << percentage.value_or(-1) << throttled;
    EXPECT_EQ(usagePercent(r), percent);
  }
}

TEST(UsageRecord, ShortTokenCounts) {
  struct Case {
    double value;
    const char* text;
  };
  // Halves round up: 2500 gives 3K and 1250000 gives 1.3M, where rounding ties to even would give
  // 2K and 1.2M. The unit is chosen before rounding, so 999999 stays in thousands as 1000K. Below
  // 1000 the value is written as it is.
  for (auto [value, text] : std::initializer_list<Case>{{999, "999"},
                                                        {12.5, "12.5"},
                                                        {0, "0"},
                                                        {1000, "1K"},
                                                        {1500, "2K"},
                                                        {2500, "3K"},
                                                        {999999, "1000K"},
                                                        {1000000, "1.0M"},
                                                        {1250000, "1.3M"},
                                                        {1050000, "1.1M"}})
    EXPECT_EQ(shortTokenCount(value), text) << value;
}

TEST(UsageRecord, AnswersAreReadLeniently) {
  auto full = usageRecordOf(json::parse(
      R"({"tokensUsed":5,"tokenLimit":10,"percentage":50,"throttled":true,"accountType":"pro"})"));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->tokensUsed, 5);
  EXPECT_TRUE(full->throttled);
  EXPECT_EQ(full->accountType, "pro");
  // Wrong types read as if absent: the text "5" gives 0 tokens and "yes" gives false. Only an
  // answer that is not a JSON object yields no record.
  auto odd = usageRecordOf(json::parse(R"({"tokensUsed":"5","percentage":null,"throttled":"yes"})"));
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->tokensUsed, 0);
  EXPECT_FALSE(odd->percentage);
  EXPECT_FALSE(odd->throttled);
  for (const char* text : {"[]", "\"x\"", "null", "3"})
    EXPECT_FALSE(usageRecordOf(json::parse(text))) << text;
}

TEST(UsageRecord, TheMeterIsHiddenWithoutARecordOrALimit) {
  EXPECT_TRUE(usageMeterState(std::nullopt, "en-US", "u").is_null());
  // A limit of zero or less counts as no limit, whatever has been used.
  EXPECT_TRUE(usageMeterState(record(5, 0, 0), "en-US", "u").is_null());
  EXPECT_TRUE(usageMeterState(record(5, -1, 0), "en-US", "u").is_null());
}

TEST(UsageRecord, TheMeterTextsOfEachLevel) {
  const std::string url = "https://portal.test/account";
  // 1,500 of 10,000 would be 15 percent; the 69.9 shown is the record's own percentage. With
  // nothing to warn about, notice is present as null.
  auto normal = usageMeterState(record(1500, 10000, 69.9), "en-US", url);
  EXPECT_EQ(normal, (json{
                        {"level", "normal"},
                        {"percent", 69.9},
                        {"url", url},
                        {"badgeText", "69.9%"},
                        {"badgeTooltip", "1,500 of 10,000 monthly AI tokens used. Open plans and billing."},
                        {"tooltip", "1,500 of 10,000 monthly AI tokens used · free plan"},
                        {"ariaLabel", "AI usage 69.9 percent"},
                        {"statusText", "69.9%"},
                        {"tokensText", "2K / 10K tokens"},
                        {"linkText", "Upgrade"},
                        {"linkTooltip", "Open plans and billing (free plan)"},
                        {"notice", nullptr},
                    }));

  // The locale changes the grouping of the full numbers only: the sentence stays English and the
  // short counts keep their decimal point.
  auto critical = usageMeterState(record(1250000, 1300000, 95, "pro"), "de-DE", url);
  EXPECT_EQ(critical["tooltip"], "1.250.000 of 1.300.000 monthly AI tokens used · pro plan");
  EXPECT_EQ(critical["tokensText"], "1.3M / 1.3M tokens");
  EXPECT_EQ(critical["linkText"], "Manage plan");
  EXPECT_EQ(critical["notice"], "Almost at the monthly AI limit");

  // At the limit the badge swaps its percentage for a call to upgrade, and the link does so even
  // on the pro plan, which had "Manage plan" at 95 percent.
  auto exceeded = usageMeterState(record(14000, 10000, 140, "pro"), "en-US", url);
  EXPECT_EQ(exceeded["percent"], 100);
  EXPECT_EQ(exceeded["badgeText"], "Upgrade");
  EXPECT_EQ(exceeded["statusText"], "Limit reached");
  EXPECT_EQ(exceeded["ariaLabel"], "AI usage 100 percent");
  EXPECT_EQ(exceeded["linkText"], "Upgrade now");
  EXPECT_EQ(exceeded["notice"], "Monthly limit reached");
}

}  // namespace
}  // namespace tavrel
