// The core's share of drawing the AI Feed: reading a list answer of 50 insights, sorting it and
// building the page's view state (the view then draws that state).
#include <benchmark/benchmark.h>

#include "core/pages/insights/insight.hpp"
#include "core/pages/insights/insights_view.hpp"

namespace tavrel {
namespace {

// Builds an answer object whose "data" array holds 50 entries. The fields cycle at different
// lengths: severity every 3 entries, status every 4, the detection day every 20. Entries 0, 20 and
// 40 therefore share 2025-12-10, so the sort meets equal keys. The day runs from 10 to 29, so it
// needs no zero padding.
json fiftyInsights() {
  json data = json::array();
  for (int i = 0; i < 50; ++i)
    data.push_back({{"$id", "id" + std::to_string(i)},
                    {"fingerprint", "fp" + std::to_string(i)},
                    {"title", "Refunds rose " + std::to_string(i) + "% in Orders"},
                    {"description", std::string(400, 'x') + "\nsecond line"},
                    {"severity", i % 3 == 0   ? "high"
                                 : i % 3 == 1 ? "medium"
                                              : "low"},
                    {"status", i % 4 == 0 ? "resolved" : "new"},
                    {"source_label", "Orders"},
                    {"last_detected_at", "2025-12-" + std::to_string(10 + i % 20) + "T10:00:00Z"},
                    {"occurrence_count", i % 5},
                    {"recommended_actions", "Check the reviews\nCompare shipping delays"},
                    {"evidence_json", R"({"whyGenerated":"Week-over-week change above 50%"})"},
                    {"verification_link", "/data-sources"}});
  return {{"data", data}};
}

void BM_FeedOfFiftyInsights(benchmark::State& state) {
  // Built before the loop, so generating the JSON is not timed and each iteration reads the same
  // input.
  const auto answer = fiftyInsights();
  for (auto _ : state) {
    const auto insights = sortByDetection(insightsOf(answer));
    // The fixed clock keeps the view the same on each run. As Unix milliseconds it is
    // 2026-01-01T00:00:00Z, later than the newest generated detection, 2025-12-29.
    auto view = insightsView({.insights = insights,
                              .tab = "all",
                              .portalUrl = "https://portal.tavrel.test",
                              .nowMs = 1767225600000,
                              .locale = "en-US"});
    benchmark::DoNotOptimize(view);
  }
}
BENCHMARK(BM_FeedOfFiftyInsights)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tavrel

BENCHMARK_MAIN();
