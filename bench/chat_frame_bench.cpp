// One display frame of a streaming answer of about 100 KB, core side: the incremental Markdown
// render of the whole text so far, the "chat.live" slice built from its blocks (the settled ones
// sent once, in slices of their own) and the working row, and its publication (the change test
// and the JSON text sent to the view), with 10 or 1,000 earlier messages in the conversation.
// Printed beside the JavaScript libraries a browser-based client would use (marked,
// markdown-it), each rendering the same text in Node.js. Budget: at most 8 ms per frame, aim
// 1 ms, whatever the conversation's length. Beside the analyst's answer: the same with footnotes
// and reference links, and answers that are one block growing all along (a table, a paragraph). Beside it,
// the page's whole publication on an event (Stop, a mode change, a decision): its messages unchanged, the
// live frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/node_anchor.hpp"
#include "bench/recording_reporter.hpp"
#include "bench/streamed_frames.hpp"
#include "core/app/state_publisher.hpp"
#include "core/chat/answer/message_view.hpp"
#include "core/chat/answer/streaming_bubble.hpp"
#include "core/chat/answer/working_row_view.hpp"
#include "core/markdown/markdown_html.hpp"

namespace {

using tavrel::json;

constexpr std::size_t kAnswerBytes = 100 * 1024;
constexpr std::size_t kBytesPerFrame = 20;  // a fast answer: a few tokens per display frame
constexpr std::size_t kLastFrames = 100;    // the frames measured, when the answer is about 100 KB

// An analyst's answer: headings, paragraphs with emphasis, links and code, lists, tables,
// code blocks and quotes, in sections of about 1 KB.
std::string section(int n) {
  const auto i = std::to_string(n);
  return "### " + i + ". Orders in week " + i +
         "\n\n"
         "Orders rose to **" +
         std::to_string(1000 + n * 7) +
         "** (*+4.2%*), mostly from repeat customers; the `orders` table has the detail and the\n"
         "[weekly report](https://portal.example.com/reports/" +
         i +
         ") the trend. Returns stayed ~~high~~ flat.\n\n"
         "- North: 412 orders, average basket 48.20 €\n"
         "- South: 388 orders, average basket 51.75 €\n"
         "  - of which new customers: 17%\n"
         "- [x] stock checked\n\n"
         "| Region | Orders | Revenue | Change |\n"
         "|:--|--:|--:|:-:|\n"
         "| North | 412 | 19,858 € | +3.1% |\n"
         "| South | 388 | 20,079 € | +5.4% |\n\n"
         "```sql\nSELECT region, count(*) FROM orders WHERE week = " +
         i +
         " GROUP BY region;\n```\n\n"
         "> Week " +
         i + " had one public holiday, see https://calendar.example.com.\n\n";
}

// The same with a footnote and a reference link in each section, their definitions at its end.
std::string sectionWithReferences(int n) {
  const auto i = std::to_string(n);
  return section(n) + "Week " + i + " is compared with the plan[^plan" + i + "] and the [forecast][fc" + i +
         "].\n\n[^plan" + i + "]: The plan of week " + i + ".\n\n[fc" + i +
         "]: https://portal.example.com/forecasts/" + i + "\n\n";
}

// One block that grows for the whole answer: a table of a row per order, or one paragraph.
std::string tableRow(int n) {
  return "| " + std::to_string(n) + " | Customer " + std::to_string(n % 97) + " | " +
         std::to_string(10 + n % 50) + ".50 € | **" + (n % 3 == 0 ? "returned" : "delivered") + "** |\n";
}
std::string sentence(int n) {
  return "Week " + std::to_string(n) + " had **" + std::to_string(1000 + n * 7) +
         "** orders, with the `orders` table behind them and *most* from repeat customers. ";
}

enum class Answer { Sections, SectionsWithReferences, Megabyte, OneTable, OneParagraph };

const std::string& answer(Answer kind = Answer::Sections) {
  static std::map<Answer, std::string> texts;
  auto& text = texts[kind];
  if (text.empty()) {
    const auto bytes = kind == Answer::Megabyte ? 1024 * 1024 : kAnswerBytes;
    text = "## Weekly orders review\n\nHere is what the data shows.\n\n";
    if (kind == Answer::OneTable) text += "| Order | Customer | Amount | Status |\n|--:|:--|--:|:-:|\n";
    for (int n = 1; text.size() < bytes; ++n) {
      switch (kind) {
        case Answer::SectionsWithReferences:
          text += sectionWithReferences(n);
          break;
        case Answer::OneTable:
          text += tableRow(n);
          break;
        case Answer::OneParagraph:
          text += sentence(n);
          break;
        default:
          text += section(n);
      }
    }
  }
  return text;
}

// The answer's length at each display frame.
const std::vector<std::size_t>& frames(Answer kind = Answer::Sections) {
  static std::map<Answer, std::vector<std::size_t>> lengths;
  auto& frame = lengths[kind];
  if (frame.empty()) frame = tavrel::bench::frameLengths(answer(kind), kBytesPerFrame);
  return frame;
}

// The view's end of the bridge, which paints and acknowledges at once.
class CountingChannel final : public tavrel::ViewChannel {
 public:
  void post(std::string message) override { bytes += message.size(); }
  std::size_t bytes = 0;
};

tavrel::WorkingRow workingRow() {
  tavrel::WorkingRow row{.sending = true, .runningTools = {"sql"}};
  row.plan.tools = {"sql", "chart", "search"};
  row.plan.maxIterations = 6;
  row.progress = {{.tool = "sql", .status = "running"}, {.tool = "chart", .status = "completed", .ok = true}};
  row.elapsed = std::chrono::milliseconds(4200);
  return row;
}

// The conversation's earlier messages as the page shows them: questions and answers of about
// 1 KB each.
tavrel::json earlierMessageViews(int count) {
  json views = json::array();
  for (int n = 0; n < count; ++n) {
    tavrel::ChatMessage message{
        .role = n % 2 == 0 ? "user" : "assistant",
        .content = n % 2 == 0 ? "How did week " + std::to_string(n) + " go?" : section(n)};
    views.push_back(tavrel::messageView(message, "en-GB"));
  }
  return views;
}

// What the chat page does once per display frame while the answer streams, below `earlier`
// messages.
class LiveFrame {
 public:
  explicit LiveFrame(int earlier = 0)
      : publisher_(channel_),
        messagesSlice_(std::make_shared<const json>(json{{"messages", earlierMessageViews(earlier)}})) {
    publishMessages();
    publisher_.ack("chat.messages");
  }

  // As the page publishes its messages on each of its events.
  void publishMessages() { publisher_.publishShared("chat.messages", messagesSlice_); }

  void show(std::string_view text, bool incremental) {
    json bubble = json::array();
    std::size_t settled = 0;
    std::string settledSlices;
    if (incremental) {
      auto frame = bubble_.update(text);
      for (auto& [slice, value] : frame.newSlices) publisher_.publish(slice, std::move(value));
      bubble = std::move(frame.bubble);
      settled = frame.settled;
      settledSlices = std::move(frame.settledSlices);
    } else {
      std::uint64_t id = 0;
      for (auto& block : tavrel::renderMarkdownBlocks(text))
        bubble.push_back({{"id", ++id}, {"html", std::move(block.html)}});
    }
    publisher_.publish("chat.live", {{"bubble", std::move(bubble)},
                                     {"settled", settled},
                                     {"settledSlices", std::move(settledSlices)},
                                     {"working", tavrel::workingRowView(row_)}});
    publisher_.ack("chat.live");
  }
  void restart() {
    for (const auto& slice : bubble_.reset()) publisher_.retire(slice);
  }
  std::size_t bytesSent() const { return channel_.bytes; }

 private:
  CountingChannel channel_;
  tavrel::StatePublisher publisher_;
  tavrel::StreamingBubble bubble_;
  tavrel::WorkingRow row_ = workingRow();
  std::shared_ptr<const json> messagesSlice_;
};

// Frames at the end of the stream, each one a step longer than the one before, below
// state.range(0) earlier messages.
void frameAtEnd(benchmark::State& state, bool incremental, Answer kind = Answer::Sections) {
  const std::string_view text = answer(kind);
  const auto& all = frames(kind);
  LiveFrame live(static_cast<int>(state.range(0)));
  std::size_t at = all.size();
  std::size_t shown = 0;
  for (auto _ : state) {
    if (at == all.size()) {
      state.PauseTiming();
      live.restart();
      at = all.size() - kLastFrames;
      live.show(text.substr(0, all[at - 1]), incremental);
      state.ResumeTiming();
    }
    live.show(text.substr(0, all[at++]), incremental);
    ++shown;
  }
  state.counters["KB_sent_per_frame"] =
      static_cast<double>(live.bytesSent()) / 1024.0 / static_cast<double>(shown);
}

void BM_ChatLiveFrameAt100KbIncremental(benchmark::State& state) {
  frameAtEnd(state, true);
}
void BM_ChatLiveFrameAt100KbFullRender(benchmark::State& state) {
  frameAtEnd(state, false);
}
void BM_ChatLiveFrameAt100KbWithReferencesIncremental(benchmark::State& state) {
  frameAtEnd(state, true, Answer::SectionsWithReferences);
}
void BM_ChatLiveFrameAt100KbOneTableIncremental(benchmark::State& state) {
  frameAtEnd(state, true, Answer::OneTable);
}
void BM_ChatLiveFrameAt100KbOneParagraphIncremental(benchmark::State& state) {
  frameAtEnd(state, true, Answer::OneParagraph);
}
void BM_ChatLiveFrameAt1MbIncremental(benchmark::State& state) {
  frameAtEnd(state, true, Answer::Megabyte);
}

// Mean over every frame of the stream, from the first bytes to 100 KB.
void BM_ChatLiveWholeStreamIncremental(benchmark::State& state) {
  const std::string_view text = answer();
  for (auto _ : state) {
    LiveFrame live;
    for (auto n : frames()) live.show(text.substr(0, n), true);
  }
  state.counters["per_frame"] =
      benchmark::Counter(static_cast<double>(frames().size()),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The page's whole publication on an event while the answer streams (Stop, a mode change, a
// decision): its messages, unchanged, and the live frame, below state.range(0) earlier messages.
void BM_ChatPagePublishWhileStreaming(benchmark::State& state) {
  const std::string_view text = answer();
  const auto& all = frames();
  LiveFrame live(static_cast<int>(state.range(0)));
  live.show(text.substr(0, all[all.size() / 2]), true);
  for (auto _ : state) {
    live.publishMessages();
    live.show(text.substr(0, all[all.size() / 2]), true);
  }
}

constexpr int kFewMessages = 10;
constexpr int kManyMessages = 1000;

BENCHMARK(BM_ChatLiveFrameAt100KbIncremental)
    ->Arg(kFewMessages)
    ->Arg(kManyMessages)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatLiveFrameAt100KbFullRender)->Arg(kFewMessages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatLiveFrameAt100KbWithReferencesIncremental)->Arg(kFewMessages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatLiveFrameAt100KbOneTableIncremental)->Arg(kFewMessages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatLiveFrameAt100KbOneParagraphIncremental)->Arg(kFewMessages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatLiveFrameAt1MbIncremental)->Arg(kFewMessages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatPagePublishWhileStreaming)
    ->Arg(kFewMessages)
    ->Arg(kManyMessages)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatLiveWholeStreamIncremental)->Unit(benchmark::kMillisecond);

// The same frames rendered by marked and markdown-it in Node.js: {"marked": ms, "markdown-it": ms}.
std::optional<json> javascriptAnchor() {
  json frameLengths = json::array();
  const auto& all = frames();
  for (auto i = all.size() - kLastFrames; i < all.size(); ++i) frameLengths.push_back(all[i]);
  const tavrel::bench::TemporaryFile input(
      "chat-frame-bench.json", tavrel::toJsonText(json{{"text", answer()}, {"frames", frameLengths}}));
  return tavrel::bench::runNodeAnchor("markdown_frame_anchor.mjs", {input.path().string()});
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  tavrel::bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const auto few = "/" + std::to_string(kFewMessages);
  const auto many = "/" + std::to_string(kManyMessages);
  const auto core = reporter.medianMs("BM_ChatLiveFrameAt100KbIncremental" + few);
  if (!core) return 0;
  std::printf("\nPer display frame, answer at %zu KB (budget 8 ms, aim 1 ms):\n", answer().size() / 1024);
  std::printf("  %-46s %9.3f ms\n", "core: incremental render + chat.live", *core);
  if (auto longer = reporter.medianMs("BM_ChatLiveFrameAt100KbIncremental" + many))
    std::printf("  %-46s %9.3f ms\n", "  the same below 1,000 earlier messages", *longer);
  if (auto full = reporter.medianMs("BM_ChatLiveFrameAt100KbFullRender" + few))
    std::printf("  %-46s %9.3f ms\n", "core: whole-answer render + chat.live", *full);
  if (auto references = reporter.medianMs("BM_ChatLiveFrameAt100KbWithReferencesIncremental" + few))
    std::printf("  %-46s %9.3f ms\n", "  the same with footnotes and reference links", *references);
  if (auto table = reporter.medianMs("BM_ChatLiveFrameAt100KbOneTableIncremental" + few))
    std::printf("  %-46s %9.3f ms\n", "  the same, one table growing all along", *table);
  if (auto paragraph = reporter.medianMs("BM_ChatLiveFrameAt100KbOneParagraphIncremental" + few))
    std::printf("  %-46s %9.3f ms\n", "  the same, one paragraph growing all along", *paragraph);
  if (auto megabyte = reporter.medianMs("BM_ChatLiveFrameAt1MbIncremental" + few))
    std::printf("  %-46s %9.3f ms\n", "  the same, answer at 1 MB", *megabyte);
  for (const auto& [count, label] : {std::pair{few, "page event: messages + chat.live, 10 earlier"},
                                     std::pair{many, "page event: messages + chat.live, 1,000 earlier"}})
    if (auto event = reporter.medianMs("BM_ChatPagePublishWhileStreaming" + count))
      std::printf("  %-46s %9.3f ms\n", label, *event);
  if (auto whole = reporter.medianCounter("BM_ChatLiveWholeStreamIncremental", "per_frame"))
    std::printf("  %-46s %9.3f ms\n", "core: mean frame over the whole stream", *whole * 1e3);
  const auto anchor = javascriptAnchor();
  if (!anchor) {
    std::printf(
        "  JavaScript anchor unavailable (node and web/node_modules with marked, markdown-it needed)\n");
    return 0;
  }
  for (const auto* library : {"marked", "markdown-it"}) {
    if (!anchor->contains(library) || !(*anchor)[library].is_number()) continue;
    const double js = (*anchor)[library].get<double>();
    std::printf("  %-46s %9.3f ms   core is %.0f× faster\n", (std::string("Node.js: ") + library).c_str(), js,
                js / *core);
  }
  return 0;
}
