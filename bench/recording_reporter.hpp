// The console reporter that also keeps each run's figures, for the comparisons the benches print
// after their runs.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrel::bench {

class RecordingReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      // A benchmark run with arguments is named "Function/argument".
      const auto& args = run.run_name.args;
      auto& figures = runs_[run.run_name.function_name + (args.empty() ? "" : "/" + args)];
      figures.ms.push_back(run.GetAdjustedRealTime() * 1e3 / benchmark::GetTimeUnitMultiplier(run.time_unit));
      for (const auto& [name, counter] : run.counters) figures.counters[name].push_back(counter.value);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The median over the repetitions of the benchmark's wall time per iteration, in ms.
  std::optional<double> medianMs(const std::string& benchmark) const {
    const auto figures = runs_.find(benchmark);
    if (figures == runs_.end()) return std::nullopt;
    return median(figures->second.ms);
  }

  // The median over the repetitions of one of the benchmark's counters.
  std::optional<double> medianCounter(const std::string& benchmark, const std::string& counter) const {
    const auto figures = runs_.find(benchmark);
    if (figures == runs_.end()) return std::nullopt;
    const auto values = figures->second.counters.find(counter);
    if (values == figures->second.counters.end()) return std::nullopt;
    return median(values->second);
  }

  // The lowest and the highest over the repetitions of the benchmark's wall time per iteration,
  // in ms; zeros when it did not run.
  std::pair<double, double> rangeMs(const std::string& benchmark) const {
    const auto figures = runs_.find(benchmark);
    if (figures == runs_.end() || figures->second.ms.empty()) return {0, 0};
    const auto [low, high] = std::minmax_element(figures->second.ms.begin(), figures->second.ms.end());
    return {*low, *high};
  }

  // How many repetitions of the benchmark ran.
  std::size_t repetitions(const std::string& benchmark) const {
    const auto figures = runs_.find(benchmark);
    return figures == runs_.end() ? 0 : figures->second.ms.size();
  }

 private:
  struct Figures {
    std::vector<double> ms;
    std::map<std::string, std::vector<double>> counters;
  };

  static double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
  }

  std::map<std::string, Figures> runs_;
};

}  // namespace tavrel::bench
