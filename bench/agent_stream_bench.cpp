// Feed and dispatch speed of the agent answer stream on a realistic transcript: answers made
// mostly of short token pieces, with tool, plan, progress and finding events, a few answer
// snapshots and a completion each. Budget: at least 200 MB/s, aim 500 MB/s.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/chat/stream/agent_stream_parser.hpp"

namespace {

using tavrel::AgentStreamParser;
using tavrel::StreamCallbacks;

constexpr std::size_t kTranscriptBytes = 16u << 20;
constexpr std::size_t kChunkBytes = 16u << 10;  // what the HTTP service typically hands over

std::string jsonText(const std::string& text) {
  return tavrel::json(text).dump();
}

// One answer of about `pieces` tokens, as the service streams it.
std::string answerStream(int seed, int pieces) {
  static const char* const kWords[] = {" the",  " revenue", " grew", " by",      " 12.5%", " in",    " Q3",
                                       ",",     " driven",  " by",   " \"new\"", " café",  " sales", ".\n",
                                       " über", " 😀",       " and",  " churn",   " fell",  " to",    " 3%"};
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
    const std::string word = kWords[(seed + i * 7) % std::size(kWords)];
    if (i % 2 == 0)
      out += "event: token\ndata: {\"content\":" + jsonText(word) + "}\n\n";
    else
      out += "data: {\"type\":\"token\",\"content\":" + jsonText(word) + "}\n\n";
    answer += word;
    if (i % 400 == 399) out += "data: {\"answer\":" + jsonText(answer) + "}\n\n";
  }
  out += "event: done\ndata: {\"conversationId\":\"c" + std::to_string(seed) +
         "\",\"sources\":[\"sales.csv\"],\"usage\":{\"totalTokens\":" + std::to_string(pieces) +
         "},\"elapsedMs\":4200}\n\n";
  return out;
}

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

void BM_AgentStreamFeedAndDispatch(benchmark::State& state) {
  const auto& streams = transcript();
  std::size_t bytes = 0;
  for (const auto& stream : streams) bytes += stream.size();
  const StreamCallbacks callbacks = noOpCallbacks();
  for (auto _ : state) {
    for (const auto& stream : streams) {
      AgentStreamParser parser(callbacks, "bench");
      for (std::size_t at = 0; at < stream.size(); at += kChunkBytes)
        parser.feed(std::string_view(stream).substr(at, kChunkBytes));
      parser.finish();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
  state.counters["MB/s"] =
      benchmark::Counter(static_cast<double>(bytes) / 1e6 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AgentStreamFeedAndDispatch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
