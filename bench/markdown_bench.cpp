// Streaming a ~100 KB answer in 20-byte appends, one render per display frame: the whole
// answer rendered each frame, against the incremental renderer.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/streamed_frames.hpp"
#include "core/markdown/incremental_markdown_renderer.hpp"
#include "core/markdown/markdown_html.hpp"

namespace {

// One section mixing headings, emphasis, links, a table, nested lists, code and a quote. The
// growth figure stays within 2 to 18 (section 1 says 3%). The closing blank line lets the next
// section's heading start a new block.
std::string section(int n) {
  auto i = std::to_string(n);
  return "## Region " + i +
         ": revenue overview\n\n"
         "Revenue in **region " +
         i + "** grew by " + std::to_string(n % 17 + 2) +
         "% against the last quarter, driven mainly by the *enterprise* segment. See the\n"
         "[dashboard](https://portal.example.com/ai-feed?region=" +
         i + ") or the `orders_" + i +
         "` table for details.\n\n"
         "| Month | Orders | Revenue | Change |\n"
         "|:------|-------:|--------:|:------:|\n"
         "| January | 1,204 | 48,210 € | +3.2% |\n"
         "| February | 1,187 | 47,020 € | -1.4% |\n"
         "| March | 1,342 | 53,880 € | +14.6% |\n\n"
         "Key drivers:\n\n"
         "- Larger average basket (up ~~4%~~ 6%)\n"
         "- Repeat customers: 38%\n"
         "  - of which subscribers: 12%\n"
         "- Fewer returns\n\n"
         "1. Review pricing for the long tail\n"
         "2. Follow up with the top 5 accounts\n\n"
         "```sql\nSELECT month, count(*) AS orders\nFROM orders\nWHERE region = " +
         i +
         "\nGROUP BY month;\n```\n\n"
         "> Figures for the last week are provisional.\n\n---\n\n";
}

const std::string& answer() {
  // Built on the first call and kept for the whole process, so the string views the benchmarks
  // take of it stay valid.
  static const std::string text = [] {
    std::string all = "# Sales review\n\nHere is what the data shows.\n\n";
    // The size is checked before each append, so the text ends with a complete section and passes
    // 102,400 bytes by less than one section.
    for (int n = 1; all.size() < 100 * 1024; ++n) all += section(n);
    return all;
  }();
  return text;
}

// The text shown at each frame: the answer grown by about 20 bytes.
const std::vector<std::size_t>& frames() {
  // About 5,000 lengths, as 102,400 / 20 is 5,120; the last one is the full text.
  static const std::vector<std::size_t> lengths = tavrel::bench::frameLengths(answer(), 20);
  return lengths;
}

// Shown as seconds per frame ("3m" is 3 ms).
void reportPerFrame(benchmark::State& state) {
  // The rate flag gives frames per second over all iterations, and the invert flag turns that into
  // seconds per frame: 5,000 frames in 2 s are 2,500 per second, shown as 400 µs.
  state.counters["per_frame"] =
      benchmark::Counter(static_cast<double>(frames().size()),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Mean time per frame over the whole stream.
void BM_WholeStreamFullRender(benchmark::State& state) {
  std::string_view text = answer();
  // Each frame renders its whole prefix again, so the input adds up to roughly half the answer's
  // length times the number of frames.
  for (auto _ : state)
    for (auto n : frames()) benchmark::DoNotOptimize(tavrel::renderMarkdown(text.substr(0, n)));
  reportPerFrame(state);
}

void BM_WholeStreamIncremental(benchmark::State& state) {
  std::string_view text = answer();
  for (auto _ : state) {
    // A new renderer for each pass, so that every stream starts from nothing instead of from the
    // previous pass's finished text.
    tavrel::IncrementalMarkdownRenderer renderer;
    for (auto n : frames()) {
      renderer.update(text.substr(0, n));
      benchmark::DoNotOptimize(renderer.blocks().data());
    }
  }
  reportPerFrame(state);
}

// One frame at the end of the stream, when the answer is about 100 KB.
constexpr std::size_t lastFrames = 100;

void BM_FrameAt100KbFullRender(benchmark::State& state) {
  std::string_view text = answer();
  const auto& all = frames();
  // Cycles through the last 100 frames. The subtraction is unsigned, so the stream must have at
  // least that many.
  std::size_t at = all.size() - lastFrames;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tavrel::renderMarkdown(text.substr(0, all[at])));
    if (++at == all.size()) at = all.size() - lastFrames;
  }
}

void BM_FrameAt100KbIncremental(benchmark::State& state) {
  std::string_view text = answer();
  const auto& all = frames();
  tavrel::IncrementalMarkdownRenderer renderer;
  // Starting at the end sends the first iteration into the set-up branch below.
  std::size_t at = all.size();
  for (auto _ : state) {
    if (at == all.size()) {
      state.PauseTiming();
      // Clears the renderer and, with the clock stopped, brings it to the frame just before the
      // first timed one. Without that step the first timed update would take in almost the whole
      // answer instead of one frame's growth.
      renderer.update("");
      at = all.size() - lastFrames;
      renderer.update(text.substr(0, all[at - 1]));
      state.ResumeTiming();
    }
    renderer.update(text.substr(0, all[at++]));
    benchmark::DoNotOptimize(renderer.blocks().data());
  }
}

}  // namespace

// One pass already renders every prefix of the stream, so the iteration count is pinned.
BENCHMARK(BM_WholeStreamFullRender)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WholeStreamIncremental)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameAt100KbFullRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameAt100KbIncremental)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
