// Profiles a generated ~20 MiB XLSX (shared strings, formatted numbers, dates, formulas, 20
// columns): its first sheet read into display texts alone, and read + profile + summary as the
// chat does for an attached workbook. The latter is compared with the floor (the file read once)
// and with the `xlsx` package (SheetJS) and the same profile in Node.js, on the same file, in the
// same run. Budget: at most 1.5 s and at least 5× faster than JavaScript; peak at most 3× the file.
// Also the time the core thread is held up when the workbook is staged and sent: once while it read
// the file there (twice: for the descriptor, then for the attachment context), now while it only
// starts the one reading on a worker and then describes and summarises that reading's result.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/executor_work_guard.hpp>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/file_profile_comparison.hpp"
#include "bench/node_anchor.hpp"
#include "bench/recording_reporter.hpp"
#include "core/app/app.hpp"
#include "core/chat/files/attachment_context.hpp"
#include "core/chat/files/attachment_descriptor.hpp"
#include "core/chat/files/attachment_summary.hpp"
#include "core/chat/files/dataset_domain.hpp"
#include "core/chat/files/staged_file.hpp"
#include "core/chat/staging/staged_reading.hpp"
#include "core/platform/worker_threads.hpp"
#include "core/tabular/profile/file_profile.hpp"
#include "core/tabular/workbook/workbook_reader.hpp"
#include "tests/unit/tabular/workbook/xlsx_fixture.hpp"

namespace {

constexpr std::size_t kTargetBytes = 20u * 1024 * 1024;
constexpr int kRowsPerStep = 10000;

const char* const kCities[] = {"Berlin", "Paris", "Madrid", "Rome", "Vienna", "Prague", "Lisbon", "Oslo"};
const char* const kStatuses[] = {"open", "shipped", "delivered", "returned", "cancelled"};

constexpr std::string_view kStyles =
    R"(<numFmts count="3"><numFmt numFmtId="164" formatCode="#,##0.00"/>)"
    R"(<numFmt numFmtId="165" formatCode="m/d/yyyy h:mm"/><numFmt numFmtId="166" formatCode="0.00E+00"/></numFmts>)"
    R"(<cellXfs count="10"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="165"/><xf numFmtId="3"/>)"
    R"(<xf numFmtId="164"/><xf numFmtId="44"/><xf numFmtId="9"/><xf numFmtId="2"/><xf numFmtId="166"/>)"
    R"(<xf numFmtId="21"/></cellXfs>)";

constexpr std::string_view kContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" )"
    R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
    R"(<Override PartName="/xl/worksheets/sheet1.xml" )"
    R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
    R"(<Override PartName="/xl/sharedStrings.xml" )"
    R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>)"
    R"(<Override PartName="/xl/styles.xml" )"
    R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/></Types>)";

class SheetWriter {
 public:
  void cell(char column, int row, const char* style, const char* type, const std::string& value) {
    sheet_ += "<c r=\"";
    sheet_ += column;
    sheet_ += std::to_string(row);
    sheet_ += '"';
    if (*style) sheet_ += std::string(" s=\"") + style + '"';
    if (*type) sheet_ += std::string(" t=\"") + type + '"';
    sheet_ += "><v>" + value + "</v></c>";
  }
  void shared(char column, int row, const std::string& text) {
    auto [at, fresh] = index_.try_emplace(text, index_.size());
    if (fresh) strings_ += "<si><t>" + text + "</t></si>";
    cell(column, row, "", "s", std::to_string(at->second));
  }
  void formula(char column, int row, const std::string& formula, const std::string& value) {
    sheet_ += "<c r=\"";
    sheet_ += column;
    sheet_ += std::to_string(row) + "\" s=\"4\"><f>" + formula + "</f><v>" + value + "</v></c>";
  }
  void row(int number) {
    sheet_ += "<row r=\"" + std::to_string(number) + "\">";
    char buffer[64];
    auto decimalText = [&](double value, const char* format) {
      std::snprintf(buffer, sizeof buffer, format, value);
      return std::string(buffer);
    };
    cell('A', number, "", "", std::to_string(number));
    shared('B', number, "Customer " + std::to_string(random_() % 5000));
    shared('C', number, kCities[random_() % 8]);
    shared('D', number, "Product " + std::to_string(random_() % 2000));
    shared('E', number, "Category " + std::to_string(random_() % 50));
    cell('F', number, "1", "", std::to_string(43000 + random_() % 2000));
    cell('G', number, "2", "",
         decimalText(43000 + static_cast<double>(random_() % 2000000) / 1000.0, "%.6f"));
    const int quantity = static_cast<int>(random_() % 5000);
    cell('H', number, "3", "", std::to_string(quantity));
    const double price = static_cast<double>(random_() % 100000) / 100.0;
    cell('I', number, "4", "", decimalText(price, "%.2f"));
    cell('J', number, "5", "", decimalText(quantity * price, "%.2f"));
    cell('K', number, "6", "", decimalText(static_cast<double>(random_() % 30) / 100.0, "%.2f"));
    cell('L', number, "7", "", decimalText(quantity * price * 0.19, "%.4f"));
    formula('M', number, "J" + std::to_string(number) + "+L" + std::to_string(number),
            decimalText(quantity * price * 1.19, "%.4f"));
    shared('N', number, kStatuses[random_() % 5]);
    cell('O', number, "", "b", random_() % 2 ? "1" : "0");
    cell('P', number, "", "", decimalText(static_cast<double>(random_() % 100000000) / 1234567.0, "%.15g"));
    shared('Q', number, "user" + std::to_string(number) + "@example.com");
    cell('R', number, "", "str", "SKU-" + std::to_string(random_() % 100000));
    cell('S', number, "8", "", decimalText(static_cast<double>(random_() % 1000000) * 1e-7, "%.15g"));
    cell('T', number, "9", "", decimalText(static_cast<double>(random_() % 86400) / 86400.0, "%.15g"));
    sheet_ += "</row>";
  }

  std::string takeWorkbook() {
    tavrel::test::XlsxFixture fixture;
    fixture.sheetData = std::move(sheet_);
    fixture.sharedStrings = std::move(strings_);
    fixture.styles = kStyles;
    // The content types a spreadsheet program writes: SheetJS finds the sheet only through them.
    fixture.extraParts["[Content_Types].xml"] = kContentTypes;
    return fixture.bytes();
  }

 private:
  std::mt19937 random_{20240601};
  std::string sheet_;
  std::string strings_;
  std::unordered_map<std::string, std::size_t> index_;
};

std::string workbookOf(int rows) {
  SheetWriter writer;
  for (int r = 1; r <= rows; ++r) writer.row(r);
  return writer.takeWorkbook();
}

// Grows the sheet until the package reaches the target size. Built in a child process, so
// that the heap the generation leaves behind does not mask the reader's own memory.
std::string generateWorkbook() {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    const std::size_t sample = workbookOf(kRowsPerStep).size();
    const std::string bytes = workbookOf(
        static_cast<int>(static_cast<double>(kRowsPerStep) * kTargetBytes / static_cast<double>(sample)));
    for (std::size_t at = 0; at < bytes.size();) {
      const ssize_t written = write(pipeFds[1], bytes.data() + at, bytes.size() - at);
      if (written <= 0) _exit(1);
      at += static_cast<std::size_t>(written);
    }
    _exit(0);
  }
  close(pipeFds[1]);
  std::string bytes;
  char buffer[1 << 16];
  for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    bytes.append(buffer, static_cast<std::size_t>(got));
  close(pipeFds[0]);
  waitpid(child, nullptr, 0);
  return bytes;
}

const tavrel::StagedFile& workbookFile() {
  static const tavrel::StagedFile file{"sales-2024.xlsx",
                                       "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                                       std::make_shared<const std::string>(generateWorkbook())};
  return file;
}

// A line of /proc/self/status, in KiB.
long statusKiB(std::string_view key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
  return 0;
}

// The memory one run of the work adds at its peak, measured cold in a child process of its own:
// a warm heap keeps pages that earlier runs freed, and the kernel's high-water mark misses
// memory that worker threads' heaps give back with madvise, so warm figures read too low.
template <typename Work>
double peakExtraMiB(Work work) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    std::ofstream("/proc/self/clear_refs") << "5";  // resets VmHWM to VmRSS
    const long before = statusKiB("VmRSS:");
    work();
    const double extra = static_cast<double>(statusKiB("VmHWM:") - before) / 1024.0;
    _exit(write(pipeFds[1], &extra, sizeof extra) == sizeof extra ? 0 : 1);
  }
  close(pipeFds[1]);
  double extra = 0;
  const bool got = read(pipeFds[0], &extra, sizeof extra) == sizeof extra;
  close(pipeFds[0]);
  waitpid(child, nullptr, 0);
  if (!got) throw std::runtime_error("the measuring child failed");
  return extra;
}

// Both peaks, measured before any timed run.
double readPeakMiB = 0;
double profilePeakMiB = 0;

void setFileCounters(benchmark::State& state, const tavrel::StagedFile& file) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
  state.counters["file_MiB"] = static_cast<double>(file.size()) / (1024.0 * 1024.0);
}

void BM_ReadXlsxFirstSheet(benchmark::State& state) {
  const tavrel::StagedFile& file = workbookFile();
  std::size_t rows = 0;
  for (auto _ : state) {
    auto sheet = tavrel::tabular::readWorkbookFirstSheet(file.bytes(), file.name);
    rows = sheet.cells.rowCount();
    benchmark::DoNotOptimize(sheet);
  }
  setFileCounters(state, file);
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["read_peak_MiB"] = readPeakMiB;
}
BENCHMARK(BM_ReadXlsxFirstSheet)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Read + profile + summary; returns the profile's row count.
std::size_t profileWithSummary(const tavrel::StagedFile& file) {
  const tavrel::tabular::FileProfile profile = tavrel::tabular::profileFile(file.name, file.content);
  std::string summary =
      tavrel::buildAttachmentSummary(profile, {.temporary = true, .fileName = file.name, .locale = "en-US"});
  benchmark::DoNotOptimize(summary);
  return profile.rowCount;
}

void BM_ProfileXlsxFile(benchmark::State& state) {
  const tavrel::StagedFile& file = workbookFile();
  std::size_t rows = 0;
  for (auto _ : state) rows = profileWithSummary(file);
  setFileCounters(state, file);
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["peak_extra_MiB"] = profilePeakMiB;
}
BENCHMARK(BM_ProfileXlsxFile)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The core thread's part of staging the workbook and sending it, as it was: the descriptor read
// the file (readTabularFile), the attachment context read and profiled it again.
void BM_CoreThreadSendReadingThere(benchmark::State& state) {
  const tavrel::StagedFile& file = workbookFile();
  for (auto _ : state) {
    const auto contents = tavrel::tabular::readTabularFile(file.name, file.content);
    benchmark::DoNotOptimize(tavrel::classifyDatasetDomain(contents.headers()));
    profileWithSummary(file);
  }
  setFileCounters(state, file);
}
BENCHMARK(BM_CoreThreadSendReadingThere)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The same now: staging starts the one reading on a worker, the core thread waits for nothing
// (the wait is off the clock: the loop is free meanwhile) and then builds the descriptor and the
// context from the reading. `reading_ms` is how long the worker took.
void BM_CoreThreadSendReadOnWorker(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const tavrel::StagedFile& file = workbookFile();
  tavrel::asio::io_context io;
  const auto guard = tavrel::asio::make_work_guard(io);
  tavrel::WorkerPool workers(tavrel::App::kWorkerThreads);
  double readingMs = 0;
  for (auto _ : state) {
    const auto staging = Clock::now();
    const auto staged = tavrel::stageFile(file.name, file.mimeType, file.content, workers, io.get_executor());
    auto core = Clock::now() - staging;
    while (!tavrel::readingsDone({staged})) io.run_one();
    readingMs = std::chrono::duration<double, std::milli>(Clock::now() - staging).count();
    const auto sending = Clock::now();
    benchmark::DoNotOptimize(tavrel::describeAttachments({staged}));
    benchmark::DoNotOptimize(tavrel::buildAttachmentContext({staged}, false, "en-US"));
    core += Clock::now() - sending;
    state.SetIterationTime(std::chrono::duration<double>(core).count());
  }
  setFileCounters(state, file);
  state.counters["reading_ms"] = readingMs;
}
BENCHMARK(BM_CoreThreadSendReadOnWorker)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const tavrel::StagedFile& file = workbookFile();
  readPeakMiB = peakExtraMiB(
      [&] { benchmark::DoNotOptimize(tavrel::tabular::readWorkbookFirstSheet(file.bytes(), file.name)); });
  profilePeakMiB = peakExtraMiB([&] { profileWithSummary(file); });
  const tavrel::bench::TemporaryFile onDisk(file.name, file.bytes());
  benchmark::RegisterBenchmark("BM_ReadXlsxFileOnce",
                               [&](benchmark::State& state) {
                                 for (auto _ : state)
                                   benchmark::DoNotOptimize(tavrel::bench::readFileOnce(onDisk.path()));
                                 setFileCounters(state, file);
                               })
      ->Unit(benchmark::kMillisecond)
      ->Repetitions(5);
  tavrel::bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const auto ms = reporter.medianMs("BM_ProfileXlsxFile");
  if (!ms) return 0;
  const double fileMiB = static_cast<double>(file.size()) / (1024.0 * 1024.0);
  char what[96];
  std::snprintf(what, sizeof what, "a %.1f MiB XLSX (first sheet, formatted text; read + profile + summary)",
                fileMiB);
  tavrel::bench::printFileComparison(
      {.what = what,
       .javascript = "xlsx (SheetJS)",
       .fileMiB = fileMiB,
       .rows = reporter.medianCounter("BM_ProfileXlsxFile", "rows").value_or(0),
       .ms = *ms,
       .peakExtraMiB = reporter.medianCounter("BM_ProfileXlsxFile", "peak_extra_MiB").value_or(0),
       .floorMs = reporter.medianMs("BM_ReadXlsxFileOnce"),
       .anchor = tavrel::bench::runNodeAnchor("xlsx_profile_anchor.mjs", {onDisk.path().string()})},
      {.maxMs = 1500, .minTimesJavaScript = 5});
  return 0;
}
