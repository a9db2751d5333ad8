// Profiling a staged 20 MiB CSV file: read + parse + profile + summary, as the chat does before
// a message with a spreadsheet goes to the agent. Reports the time and the peak of memory
// allocated beyond the staged file itself, then compares them with the floor (the file read once)
// and with papaparse and the same profile in Node.js, on the same file, in the same run.
// Budget: at most 80 ms and at least 10× faster than JavaScript; peak at most 3× the file.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "bench/allocation_meter.hpp"
#include "bench/file_profile_comparison.hpp"
#include "bench/node_anchor.hpp"
#include "bench/recording_reporter.hpp"
#include "core/chat/files/attachment_summary.hpp"
#include "core/chat/files/staged_file.hpp"
#include "core/tabular/profile/file_profile.hpp"

namespace {

// A sales export of about `bytes` bytes with 20 columns: numbers in several notations, ISO and
// US dates, booleans, short and long text, quoted cells with delimiters, line breaks and quotes.
std::string generateCsv(std::size_t bytes) {
  std::mt19937_64 random(20240301);
  const auto pick = [&](auto& list) { return list[random() % list.size()]; };
  const std::array<std::string, 8> regions = {"North",   "South", "East", "West",
                                              "Central", "EMEA",  "APAC", "LATAM"};
  const std::array<std::string, 6> statuses = {"shipped",  "pending",   "cancelled",
                                               "returned", "delivered", "open"};
  const std::array<std::string, 5> notes = {"", "Rush order", "\"Gift, wrapped\"",
                                            "\"Call \"\"before\"\" delivery\"", "\"Two\nlines\""};
  std::vector<std::string> customers;
  for (int i = 0; i < 2000; ++i) customers.push_back("Customer " + std::to_string(i * 7919 % 100000));
  std::string csv =
      "order_id,order_date,ship_date,customer,region,product_sku,quantity,unit_price,amount,discount,paid,"
      "express,status,rating,email,us_date,currency_total,notes,score,comment\r\n";
  csv.reserve(bytes + 512);
  for (std::uint64_t row = 1; csv.size() < bytes; ++row) {
    const auto day = [&] { return std::to_string(1 + random() % 28); };
    const auto month = [&] { return std::to_string(1 + random() % 12); };
    const auto two = [](const std::string& s) { return s.size() == 1 ? "0" + s : s; };
    const double price = static_cast<double>(random() % 100000) / 100;
    const auto quantity = 1 + random() % 50;
    const auto cents = static_cast<std::uint64_t>(price * 100) * quantity;
    const std::string whole = std::to_string(cents / 100), fraction = two(std::to_string(cents % 100));
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
      if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
      grouped += whole[i];
    }
    csv += std::to_string(100000 + row) + ',';
    csv += "2024-" + two(month()) + '-' + two(day()) + ',';
    csv += "2024-" + two(month()) + '-' + two(day()) + 'T' + two(std::to_string(random() % 24)) + ":30:00Z,";
    csv += pick(customers) + ',' + pick(regions) + ",SKU-" + std::to_string(random() % 5000) + ',';
    csv += std::to_string(quantity) + ',' + std::to_string(price) + ",\"" + grouped + '.' + fraction + "\",";
    csv += std::to_string(random() % 30) + "%," + (random() % 2 ? "yes" : "no") + ',' +
           (random() % 3 ? "true" : "false") + ',' + pick(statuses) + ',';
    csv += std::to_string(static_cast<double>(random() % 50) / 10) + ",buyer" +
           std::to_string(random() % 90000) + "@example.com,";
    csv += month() + '/' + day() + "/2023,\"$" + grouped + '.' + fraction + "\"," + pick(notes) + ',';
    csv += std::to_string(static_cast<std::int64_t>(random() % 2001) - 1000) + ',';
    csv += random() % 4 ? "Customer asked about delivery times and invoice copies" : "";
    csv += "\r\n";
  }
  return csv;
}

const tavrel::StagedFile& csvFile() {
  static const tavrel::StagedFile file{"sales-2024.csv", "text/csv",
                                       std::make_shared<const std::string>(generateCsv(20u << 20))};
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
