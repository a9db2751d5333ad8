// Feed and dispatch speed of the agent answer stream on a realistic transcript: answers made
// mostly of short token pieces, with tool, plan, progress and finding events, a few answer
// snapshots and a completion each; and a transcript of small events alone. Budget: at least
// 200 MB/s, aim 500 MB/s.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/chat/stream/agent_stream_parser.hpp"

namespace {

using tavrel::AgentStreamParser;
using tavrel::StreamCallbacks;

// A floor, not an exact size: whole answers are added until the total reaches it, so the
// transcript runs over by up to one answer.
constexpr std::size_t kTranscriptBytes = 16u << 20;
constexpr std::size_t kChunkBytes = 16u << 10;  // what the HTTP service typically hands over

// The result carries its own quotes and escapes, so callers splice it in as a complete JSON value.
// Escaping also turns the line feed in ".\n" into two characters; a raw one would split the data
// line of the event.
std::string jsonText(const std::string& text) {
  return tavrel::json(text).dump();
}

// One answer of about `pieces` tokens, as the service streams it.
std::string answerStream(int seed, int pieces) {
  static const char* const kWords[] = {" the",  " revenue", " grew", " by",      " 12.5%", " in",    " Q3",
                                       ",",     " driven",  " by",   " \"new\"", " café",  " sales", ".\n",
                                       " über", " 😀",       " and",  " churn",   " fell",  " to",    " 3%"};
  // Each event ends with a blank line. Some are named by an event line, others by a "type" field
  // inside the data, so both ways of naming an event are measured.
  std::string out = "event: session.started\ndata: {\"sessionId\":\"s" + std::to_string(seed) + "\"}\n\n";
  out += "data: {\"type\":\"plan.created\",\"tools\":[\"sql\",\"chart\",\"search\"],\"maxIterations\":6}\n\n";
  out += "data: {\"type\":\"thinking\"}\n\n";
  for (const char* tool : {"sql", "chart", "search"}) {
    out += "data: {\"type\":\"tool_start\",\"tool\":\"" + std::string(tool) + "\"}\n\n";
    out += "event: tool.progress\ndata: {\"tool\":\"" + std::string(tool) +
           "\",\"status\":\"running\",\"elapsedMs\":120}\n\n";
    out += "data: {\"type\":\"tool_complete\",\"tool\":\"" + std::string(tool) + "\",\"success\":true}\n\n";
  }
  out +=
      "event: finding.created\ndata: {\"title\":\"Churn fell\",\"severity\":\"medium\",\"status\":\"new\","
      "\"tool\":\"sql\"}\n\n";
  std::string answer;
  for (int i = 0; i < pieces; ++i) {
    // The choice depends on seed and i alone, so each run parses the same text. Seed 1 and i = 2
    // give 15 % 21, the emoji.
    const std::string word = kWords[(seed + i * 7) % std::size(kWords)];
    if (i % 2 == 0)
      out += "event: token\ndata: {\"content\":" + jsonText(word) + "}\n\n";
    else
      out += "data: {\"type\":\"token\",\"content\":" + jsonText(word) + "}\n\n";
    answer += word;
    // A snapshot repeats the whole answer so far, which is why the word is appended first. With
    // 2000 pieces there are five, after pieces 400, 800 and so on to 2000, each longer than the
    // last.
    if (i % 400 == 399) out += "data: {\"answer\":" + jsonText(answer) + "}\n\n";
  }
  out += "event: done\ndata: {\"conversationId\":\"c" + std::to_string(seed) +
         "\",\"sources\":[\"sales.csv\"],\"usage\":{\"totalTokens\":" + std::to_string(pieces) +
         "},\"elapsedMs\":4200}\n\n";
  return out;
}

// Built on the first call and kept for the whole run. Callers take the reference before their
// timed loop, so generating the text is not measured.
const std::vector<std::string>& transcript() {
  static const std::vector<std::string> streams = [] {
    std::vector<std::string> all;
    std::size_t bytes = 0;
    for (int seed = 0; bytes < kTranscriptBytes; ++seed)
      bytes += all.emplace_back(answerStream(seed, 2000)).size();
    return all;
  }();
  return streams;
}

// The designated initializers must stay in the order in which StreamCallbacks declares its
// members.
StreamCallbacks noOpCallbacks() {
  return {.onThinking = [] {},
          .onToolStart = [](std::string_view) {},
          .onToolComplete = [](std::string_view, bool) {},
          .onEvent = [](std::string_view, const tavrel::json&) {},
          .onPlan = [](const tavrel::AgentPlan&) {},
          .onProgress = [](const tavrel::ToolProgress&) {},
          .onFinding = [](const tavrel::AgentFinding&) {},
          .onToken = [](std::string_view text) { benchmark::DoNotOptimize(text.data()); },
          .onComplete = [](const tavrel::AgentCompletion&) {},
          .onError = [](std::string_view, std::string_view) {}};
}

// Each iteration parses all the streams once, so the byte total is summed once up front and
// multiplied by the iterations afterwards.
void feedAndDispatch(benchmark::State& state, const std::vector<std::string>& streams) {
  std::size_t bytes = 0;
  for (const auto& stream : streams) bytes += stream.size();
  const StreamCallbacks callbacks = noOpCallbacks();
  for (auto _ : state) {
    for (const auto& stream : streams) {
      // A new parser for each answer, so that no state carries over from the stream before; its
      // construction is part of the measured time.
      AgentStreamParser parser(callbacks, "bench");
      // Chunks are cut by size alone, so a boundary can fall inside an event and the parser has to
      // join the parts. substr shortens the last chunk to what is left.
      for (std::size_t at = 0; at < stream.size(); at += kChunkBytes)
        parser.feed(std::string_view(stream).substr(at, kChunkBytes));
      parser.finish();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
  // Decimal megabytes, 1e6 bytes, unlike the binary sizes of the transcripts. kIsRate divides the
  // total by the measured time.
  state.counters["MB/s"] =
      benchmark::Counter(static_cast<double>(bytes) / 1e6 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

// 10 MiB of small events only (token pieces in both spellings, tool progress now and then, no
// answer snapshots): the cost per event, not per byte, decides here.
const std::vector<std::string>& smallEventsTranscript() {
  static const std::vector<std::string> streams = [] {
    constexpr std::size_t kBytes = 10u << 20;
    std::vector<std::string> all;
    std::size_t bytes = 0;
    for (int seed = 0; bytes < kBytes; ++seed) {
      std::string out;
      for (int i = 0; i < 2000; ++i) {
        // Multiples of 3 give the non-ASCII piece, the others a word with the last digit of i: 3
        // gives " ünd", 14 gives " word4".
        const std::string piece = jsonText(i % 3 ? " word" + std::to_string(i % 10) : " ünd");
        out += i % 2 ? "event: token\ndata: {\"content\":" + piece + "}\n\n"
                     : "data: {\"type\":\"token\",\"content\":" + piece + "}\n\n";
        // After every 50th piece, so 40 progress events among the 2000 tokens of a stream.
        if (i % 50 == 49)
          out += "event: tool.progress\ndata: {\"tool\":\"sql\",\"status\":\"running\",\"elapsedMs\":" +
                 std::to_string(i) + "}\n\n";
      }
      out += "event: done\ndata: {\"conversationId\":\"c" + std::to_string(seed) + "\"}\n\n";
      // The size is read from the stored element, since out has been moved from.
      bytes += all.emplace_back(std::move(out)).size();
    }
    return all;
  }();
  return streams;
}

void BM_AgentStreamFeedAndDispatch(benchmark::State& state) {
  feedAndDispatch(state, transcript());
}

void BM_AgentStreamSmallEvents10MiB(benchmark::State& state) {
  feedAndDispatch(state, smallEventsTranscript());
}
BENCHMARK(BM_AgentStreamSmallEvents10MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AgentStreamFeedAndDispatch)->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main, so it stands outside the unnamed namespace.
BENCHMARK_MAIN();
