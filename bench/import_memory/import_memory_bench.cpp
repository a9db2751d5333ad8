// Importing a staged 20 MiB CSV file, as the import-choice card does: as a data source (read,
// entry written, 300 rows and the summary stored one by one) and, in a second case, also to AI
// Knowledge (the file's Base64 in one request). Against a tavrel-sandbox child process, whose
// memory is its own. Reports the peak of memory allocated beyond the staged file itself, and
// that peak against the file size (budget: 3 times).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "bench/allocation_meter.hpp"
#include "core/app/app.hpp"
#include "core/chat/files/file_reading.hpp"
#include "core/chat/import/data_source_import.hpp"
#include "core/chat/import/knowledge_upload.hpp"
#include "tests/support/run_loop.hpp"
#include "tests/support/sandbox_process.hpp"

namespace {

using namespace tavrel;

// An orders export of about `bytes` bytes: ids, dates, customers, regions, amounts, notes.
std::string generateCsv(std::size_t bytes) {
  std::mt19937_64 random(20240301);
  std::string csv = "order_id,order_date,customer,region,quantity,amount,paid,notes\n";
  csv.reserve(bytes + 256);
  const char* regions[] = {"North", "South", "East", "West", "EMEA", "APAC"};
  for (std::uint64_t row = 1; csv.size() < bytes; ++row) {
    csv += std::to_string(100000 + row) + ",2024-" + std::to_string(1 + random() % 12) + "-" +
           std::to_string(1 + random() % 28) + ",Customer " + std::to_string(random() % 5000) + "," +
           regions[random() % 6] + "," + std::to_string(1 + random() % 40) + "," +
           std::to_string(static_cast<double>(random() % 100000) / 100.0) + "," +
           (random() % 2 ? "yes" : "no") + "," +
           (random() % 3 ? "\"Deliver to the back door, please\"" : "") + "\n";
  }
  return csv;
}

Config sandboxConfig(const test::SandboxProcess& sandbox) {
  Config config;
  config.apiUrl = sandbox.env("TAVREL_API_URL");
  config.appwriteEndpoint = sandbox.env("TAVREL_APPWRITE_ENDPOINT");
  config.appwriteProject = sandbox.env("TAVREL_APPWRITE_PROJECT");
  config.appwriteDatabase = sandbox.env("TAVREL_APPWRITE_DATABASE");
  config.portalUrl = sandbox.env("TAVREL_PORTAL_URL");
  config.extraCaFile = sandbox.env("TAVREL_EXTRA_CA_FILE");
  return config;
}

void ImportCsvFile(benchmark::State& state) {
  const bool toKnowledge = state.range(0) != 0;
  test::SandboxProcess sandbox;
  asio::io_context io;
  RealClock clock;
  MemoryCredentialStore credentials;
  App app(io, sandboxConfig(sandbox), credentials, clock);
  test::runTask(io, app.account().createEmailPasswordSession(sandbox.demoEmail(), sandbox.demoPassword()));
  std::mt19937_64 random{std::random_device{}()};
  const ImportServices services{app.identity(), app.api(), app.account(), clock, random};
  const auto bytes = std::make_shared<const std::string>(generateCsv(20u << 20));

  std::int64_t peak = 0;
  for (auto _ : state) {
    peak = std::max(peak, bench::peakAllocatedBy([&] {
                      // The file is read once, as it is staged, and the import takes that reading.
                      const auto file = stageFileReadNow("orders-2024.csv", "text/csv", bytes);
                      const auto imported =
                          test::runTask(io, importFileAsDataSource(services, file, false, toKnowledge),
                                        std::chrono::minutes(5));
                      benchmark::DoNotOptimize(imported);
                      if (toKnowledge) {
                        const auto uploaded =
                            test::runTask(io, uploadFileToKnowledge(services, file), std::chrono::minutes(5));
                        benchmark::DoNotOptimize(uploaded);
                      }
                    }));
  }
  const auto fileMiB = static_cast<double>(bytes->size()) / (1 << 20);
  state.counters["file_MiB"] = fileMiB;
  state.counters["peak_extra_MiB"] = static_cast<double>(peak) / (1 << 20);
  state.counters["peak_per_file_size"] = static_cast<double>(peak) / static_cast<double>(bytes->size());
}
BENCHMARK(ImportCsvFile)
    ->ArgName("knowledge")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
