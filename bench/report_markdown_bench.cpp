// A saved report laid out as Markdown (100 components, one a 100-row table), and opening the
// viewer on a 1 MB report: its content rendered to safe HTML and the page's view state built.
#include <benchmark/benchmark.h>

#include <string>

#include "core/markdown/markdown_html.hpp"
#include "core/pages/reports/report_markdown.hpp"
#include "core/pages/reports/reports_view.hpp"

namespace {

using tavrel::json;

// Makes one table and 99 smaller components: for i from 1 to 99, each remainder of i % 3 occurs 33
// times, giving 33 metrics, 33 texts and 33 alerts.
json largeReport() {
  json components = json::array();
  json rows = json::array();
  // Each row is keyed by the column headings listed in the table component, so the two must be
  // changed together.
  for (int i = 0; i < 100; ++i)
    rows.push_back({{"Region", "Region " + std::to_string(i)}, {"Orders", 100 + i}, {"Revenue", 1234.5 * i}});
  components.push_back({{"type", "table"},
                        {"title", "Regions"},
                        {"columns", json::array({"Region", "Orders", "Revenue"})},
                        {"rows", rows}});
  for (int i = 1; i < 100; ++i) {
    const auto n = std::to_string(i);
    if (i % 3 == 0)
      components.push_back({{"type", "metric"},
                            {"title", "Metric " + n},
                            {"value", i * 17},
                            {"description", "Up " + n + "%"}});
    else
      components.push_back({{"type", i % 3 == 1 ? "text" : "alert"},
                            {"title", "Finding " + n},
                            {"content", "Orders in segment " + n + " rose against the last quarter."}});
  }
  json insights = json::array();
  for (int i = 0; i < 25; ++i) insights.push_back("Insight " + std::to_string(i));
  // The same 25 strings serve as insights and as recommendations.
  return {{"title", "Large report"},
          {"components", components},
          {"insights", insights},
          {"recommendations", insights}};
}

void RenderReportMarkdown(benchmark::State& state) {
  // Serialised before the loop, so only the work renderReportMarkdown does on the text is timed.
  const auto content = largeReport().dump();  // as stored: JSON text
  for (auto _ : state) benchmark::DoNotOptimize(tavrel::renderReportMarkdown(content, "Report", "Q3"));
}
BENCHMARK(RenderReportMarkdown)->Unit(benchmark::kMillisecond);

void OpenViewerOnOneMegabyte(benchmark::State& state) {
  std::string markdown = "# Large\n\n";
  // The region number comes from the length so far, so the blocks vary but are the same on every
  // run. The text ends on a complete block, at or just past 1 MiB.
  while (markdown.size() < 1024 * 1024)
    markdown += "Revenue in **region " + std::to_string(markdown.size() % 97) +
                "** grew, see [the portal](https://portal.example.com/ai-feed).\n\n| a | b |\n| --- | --- "
                "|\n| 1 | 2 |\n\n";
  tavrel::ReportsState reports;
  reports.reports.push_back({"r1", "Large", "Q3", markdown, "2026-10-01T10:00:00.000Z", false});
  // Must match the first field of the report pushed above.
  reports.open = "r1";
  for (auto _ : state) {
    // Replaced in each iteration, so the timing covers the rendering, the view state and its
    // serialisation together.
    reports.openHtml = tavrel::renderMarkdown(markdown);
    benchmark::DoNotOptimize(tavrel::reportsView(reports, "en-US").dump());
  }
}
BENCHMARK(OpenViewerOnOneMegabyte)->Unit(benchmark::kMillisecond);

// What the viewer's first paint waits for in the core: the first 32 KB rendered and the state built.
void FirstPaintOfOneMegabyte(benchmark::State& state) {
  std::string markdown = "# Large\n\n";
  while (markdown.size() < 1024 * 1024) markdown += "A line of the large report, with **bold** text.\n\n";
  tavrel::ReportsState reports;
  reports.reports.push_back({"r1", "Large", "Q3", markdown, "2026-10-01T10:00:00.000Z", false});
  reports.open = "r1";
  // The search runs backwards from byte 32,768, so the cut falls on a paragraph break and the
  // prefix stays within 32 KiB. With a 9-byte heading and 49-byte paragraphs the cut is at 32,739;
  // a cut at a fixed byte could split a bold span.
  const auto cut = markdown.rfind("\n\n", 32 * 1024);
  for (auto _ : state) {
    // Only the HTML is shortened: the report in the state still carries the full 1 MiB of
    // Markdown.
    reports.openHtml = tavrel::renderMarkdown(std::string_view(markdown).substr(0, cut));
    benchmark::DoNotOptimize(tavrel::reportsView(reports, "en-US").dump());
  }
}
BENCHMARK(FirstPaintOfOneMegabyte)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
