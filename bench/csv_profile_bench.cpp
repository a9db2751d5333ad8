// Profiling a staged 20 MiB CSV file: read + parse + profile + summary, as the chat does before
// a message with a spreadsheet goes to the agent. Reports the time and the peak of memory
// allocated beyond the staged file itself, then compares them with the floor (the file read once)
// and with papaparse and the same profile in Node.js, on the same file, in the same run.
// Budget: at most 80 ms and at least 10× faster than JavaScript; peak at most 3× the file.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "bench/allocation_meter.hpp"
#include "bench/file_profile_comparison.hpp"
#include "bench/node_anchor.hpp"
#include "bench/recording_reporter.hpp"
#include "bench/sales_csv.hpp"
#include "core/chat/files/attachment_summary.hpp"
#include "core/chat/files/staged_file.hpp"
#include "core/tabular/profile/file_profile.hpp"

namespace {

const tavrel::StagedFile& csvFile() {
  static const tavrel::StagedFile file{
      "sales-2024.csv", "text/csv",
      std::make_shared<const std::string>(tavrel::bench::generateSalesCsv(20u << 20))};
  return file;
}

void ProfileCsvFile(benchmark::State& state) {
  const tavrel::StagedFile& file = csvFile();
  std::int64_t peak = 0;
  std::size_t rows = 0;
  for (auto _ : state) {
    peak = std::max(peak, tavrel::bench::peakAllocatedBy([&] {
                      const tavrel::tabular::FileProfile profile =
                          tavrel::tabular::profileFile(file.name, file.content);
                      std::string summary = tavrel::buildAttachmentSummary(
                          profile, {.temporary = true, .fileName = file.name, .locale = "en-US"});
                      benchmark::DoNotOptimize(summary);
                      rows = profile.rowCount;
                    }));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
  state.counters["file_MiB"] = static_cast<double>(file.size()) / (1 << 20);
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["peak_extra_MiB"] = static_cast<double>(peak) / (1 << 20);
}
BENCHMARK(ProfileCsvFile)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const tavrel::StagedFile& file = csvFile();
  const tavrel::bench::TemporaryFile onDisk(file.name, file.bytes());
  benchmark::RegisterBenchmark(
      "ReadCsvFileOnce",
      [&](benchmark::State& state) {
        for (auto _ : state) benchmark::DoNotOptimize(tavrel::bench::readFileOnce(onDisk.path()));
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
      })
      ->Unit(benchmark::kMillisecond)
      ->Repetitions(5);
  tavrel::bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const auto ms = reporter.medianMs("ProfileCsvFile");
  if (!ms) return 0;
  const double fileMiB = static_cast<double>(file.size()) / (1 << 20);
  char what[96];
  std::snprintf(what, sizeof what, "a %.1f MiB CSV (read + profile + summary, median of %zu)", fileMiB,
                reporter.repetitions("ProfileCsvFile"));
  tavrel::bench::printFileComparison(
      {.what = what,
       .javascript = "papaparse",
       .fileMiB = fileMiB,
       .rows = reporter.medianCounter("ProfileCsvFile", "rows").value_or(0),
       .ms = *ms,
       .peakExtraMiB = reporter.medianCounter("ProfileCsvFile", "peak_extra_MiB").value_or(0),
       .floorMs = reporter.medianMs("ReadCsvFileOnce"),
       .anchor = tavrel::bench::runNodeAnchor("csv_profile_anchor.mjs", {onDisk.path().string()})},
      {.maxMs = 80, .minTimesJavaScript = 10});
  return 0;
}
