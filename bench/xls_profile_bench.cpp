// Profiles a generated ~10 MiB BIFF8 workbook of 65,521 rows (shared strings, dates, formatted
// numbers as RK, MULRK and NUMBER records, formulas with stored results) as a whole process,
// the way a user waits for it: `tavrel-agent profile --json FILE` against Node.js reading it with
// the `xlsx` package (SheetJS) and the same profile, and against Python reading it with pandas
// (xlrd), each the median of several runs in the same bench. The core's read alone and read +
// profile + summary are timed in process too. Budget: at most 1.0 s and at least 5× faster than
// SheetJS; aim at most 0.5 s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/node_anchor.hpp"
#include "core/chat/files/attachment_summary.hpp"
#include "core/chat/files/staged_file.hpp"
#include "core/tabular/profile/file_profile.hpp"
#include "core/tabular/workbook/workbook_reader.hpp"
#include "tests/unit/tabular/workbook/xls_fixture.hpp"

namespace {

namespace cells = tavrel::test::biff_cells;
using tavrel::test::le16;

// A BIFF8 sheet holds at most 65,536 rows, so there is little room to raise this.
constexpr std::uint32_t kRows = 65521;  // the header row and 65,520 data rows
// With an odd number of runs the median is one of the measured times, not the mean of two.
constexpr int kCoreRuns = 9;
constexpr int kAnchorRuns = 5;
constexpr double kMaxMs = 1000;
constexpr double kAimMs = 500;
constexpr double kMinTimesJavaScript = 5;

const char* const kCities[] = {"Berlin", "Paris", "Madrid", "Rome", "Vienna", "Prague", "Lisbon", "Oslo"};
const char* const kStatuses[] = {"open", "shipped", "delivered", "returned", "cancelled"};
const char* const kHeaders[] = {"Order",    "Customer", "City",  "Ordered", "Shipped",
                                "Quantity", "Price",    "Total", "Status",  "Account"};

// The styles: General, a date, a date with a time, #,##0, #,##0.00.
enum Style : std::uint32_t { kGeneral, kDate, kDateTime, kCount, kMoney };

// Writes the sheet's cell records into the fixture while collecting the shared strings they point
// to. Call header() first, then row() with rising row numbers, then take(), which assembles the
// workbook from what has been added.
class SheetWriter {
 public:
  SheetWriter() {
    book_.formats = {{164, "m/d/yyyy h:mm"}};
    // The position in this list is the Style value: kDate (1) is format 14, kDateTime (2) is the
    // custom format 164 declared above, kMoney (4) is format 4. A new Style needs its entry at the
    // same position.
    book_.styleFormats = {0, 14, 164, 3, 4};
  }

  void header() {
    for (std::uint32_t c = 0; c < std::size(kHeaders); ++c) shared(0, c, kHeaders[c]);
  }

  // Row 0 is the header, so r starts at 1. The random draws share one generator, so adding,
  // removing or moving a draw changes the cells that follow.
  void row(std::uint32_t r) {
    // An RK value keeps a 30-bit number above two flag bits; flag 2 marks an integer. Order 5 is
    // stored as 5 << 2 | 2 = 22.
    book_.sheet += cells::rk(r, 0, kGeneral, r << 2 | 2);
    shared(r, 1, "Customer " + std::to_string(random_() % 5000));
    shared(r, 2, kCities[random_() % 8]);
    book_.sheet += cells::rk(r, 3, kDate, static_cast<std::uint32_t>(43000 + random_() % 2000) << 2 | 2);
    // A date is a count of days and its fraction is the time of day, here in steps of a thousandth
    // of a day (86.4 s). The value is a full double, so this column exercises NUMBER records.
    book_.sheet += cells::number(r, 4, kDateTime, 43000 + static_cast<double>(random_() % 2000000) / 1000.0);
    const auto quantity = static_cast<std::uint32_t>(random_() % 5000);
    const auto cents = static_cast<std::uint32_t>(random_() % 100000);
    // One record fills columns 5 and 6. Flag 3 on the price means an integer to be divided by 100:
    // 12,345 cents are stored as 49,383 and read back as 123.45.
    book_.sheet += cells::mulRk(r, 5, {{kCount, quantity << 2 | 2}, {kMoney, cents << 2 | 3}});
    // =F*G, with its stored result
    const std::string tokens =
        '\x24' + le16(r) + le16(5 | 0xC000) + '\x24' + le16(r) + le16(6 | 0xC000) + '\x05';
    // The tokens are in postfix order: the two cell references, then the multiplication. The
    // stored result is computed from the same quantity and cents as the cells it refers to, so 3
    // at 250 cents stores 7.5; a change to either column must be carried over here.
    book_.sheet += cells::formula(r, 7, kMoney, tavrel::test::leDouble(quantity * (cents / 100.0)), tokens);
    shared(r, 8, kStatuses[random_() % 5]);
    shared(r, 9, "user" + std::to_string(random_() % 5000));
  }

  std::string take() { return book_.bytes(); }

 private:
  void shared(std::uint32_t row, std::uint32_t column, const std::string& text) {
    // The index offered is the current size of the string list, which is where a new text is about
    // to go. For a text seen before, try_emplace keeps the earlier index and nothing is appended.
    // The map and the list must grow together, or the cells would point to the wrong strings.
    // "Order", the first header, gets 0.
    auto [at, fresh] = index_.try_emplace(text, static_cast<std::uint32_t>(book_.sharedStrings.size()));
    if (fresh) book_.sharedStrings.push_back(text);
    book_.sheet += cells::shared(row, column, kGeneral, at->second);
  }

  std::mt19937 random_{20241221};
  tavrel::test::XlsFixture book_;
  std::unordered_map<std::string, std::uint32_t> index_;
};

// The workbook is generated on the first call and kept, so the in-process benchmarks and the
// process comparison all use the same bytes.
const tavrel::StagedFile& workbookFile() {
  static const tavrel::StagedFile file = [] {
    SheetWriter writer;
    writer.header();
    for (std::uint32_t r = 1; r < kRows; ++r) writer.row(r);
    return tavrel::StagedFile{"orders-1997.xls", "application/vnd.ms-excel",
                              std::make_shared<const std::string>(writer.take())};
  }();
  return file;
}

// Call this after the timing loop, when the iteration count is final; the throughput is that count
// times the file size.
void setFileCounters(benchmark::State& state, const tavrel::StagedFile& file) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
  state.counters["file_MiB"] = static_cast<double>(file.size()) / (1024.0 * 1024.0);
}

void BM_ReadXlsFirstSheet(benchmark::State& state) {
  const tavrel::StagedFile& file = workbookFile();
  // Declared outside the loop because each sheet is destroyed at the end of its iteration, while
  // the counter is set afterwards.
  std::size_t rows = 0;
  for (auto _ : state) {
    auto sheet = tavrel::tabular::readWorkbookFirstSheet(file.bytes(), file.name);
    rows = sheet.cells.rowCount();
    benchmark::DoNotOptimize(sheet);
  }
  setFileCounters(state, file);
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ReadXlsFirstSheet)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ProfileXlsFile(benchmark::State& state) {
  const tavrel::StagedFile& file = workbookFile();
  std::size_t rows = 0;
  for (auto _ : state) {
    const tavrel::tabular::FileProfile profile = tavrel::tabular::profileFile(file.name, file.content);
    // Building the summary is part of the timed work, along with reading and profiling.
    std::string summary = tavrel::buildAttachmentSummary(
        profile, {.temporary = true, .fileName = file.name, .locale = "en-US"});
    benchmark::DoNotOptimize(summary);
    rows = profile.rowCount;
  }
  setFileCounters(state, file);
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ProfileXlsFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A command's runs as whole processes: wall times and the data rows each run reported.
struct ProcessRuns {
  std::vector<double> ms;
  // -1 means that no row count was read; the callers' parsers fall back to the same value when the
  // field is absent.
  double rows = -1;

  bool ran() const { return !ms.empty(); }
  // Sorts a copy, so ms keeps the order of the runs. It needs at least one run, so check ran()
  // first; for an even count it averages the middle two.
  double median() const {
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t middle = sorted.size() / 2;
    return sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
  }
};

// Runs the shell command `runs` times; `rowsOf` reads the data rows from its last output line.
template <typename RowsOf>
ProcessRuns timeProcess(const std::string& command, int runs, RowsOf rowsOf) {
  ProcessRuns result;
  for (int run = 0; run < runs; ++run) {
    // The clock starts before the shell is launched and stops after pclose, so the time includes
    // the start of the process, all its output and its exit.
    const auto start = std::chrono::steady_clock::now();
    FILE* pipe = popen(command.c_str(), "r");
    // Any failed run discards the earlier ones too, so a result is either complete or empty and
    // ran() is enough to tell.
    if (pipe == nullptr) return {};
    std::string output;
    char buffer[4096];
    while (const auto got = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
    const bool ended = pclose(pipe) == 0;
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    while (!output.empty() && output.back() == '\n') output.pop_back();
    // When the output has no line break, rfind returns npos and adding 1 wraps to 0, so the whole
    // output is parsed.
    const auto line = tavrel::parseJson(std::string_view(output).substr(output.rfind('\n') + 1));
    if (!ended || !line || !line->is_object()) return {};
    result.ms.push_back(ms);
    result.rows = rowsOf(*line);
  }
  return result;
}

// The core's own line passes null for `core`, which leaves out the ratio and the row check.
void printRuns(const char* what, const ProcessRuns& runs, const ProcessRuns* core) {
  if (!runs.ran()) return (void)std::printf("  %-44s unavailable\n", what);
  const auto [low, high] = std::minmax_element(runs.ms.begin(), runs.ms.end());
  std::printf("  %-44s %9.1f ms  (median of %zu, %.1f–%.1f)", what, runs.median(), runs.ms.size(), *low,
              *high);
  // Above 1 means slower than the core: 2,400 ms against 400 ms prints 6.0×.
  if (core != nullptr && core->ran()) std::printf("  %5.1f× the core", runs.median() / core->median());
  std::printf("\n");
  // Differing row counts mean that the two programs did not do the same work, so their times are
  // not directly comparable.
  if (core != nullptr && core->ran() && runs.rows != core->rows)
    std::printf("  WARNING: %.0f data rows read here, %.0f by the core\n", runs.rows, core->rows);
}

// Python 3 with pandas and xlrd: Debian's, which has them as packages.
std::optional<std::string> pythonWithPandas() {
  // The import itself is the test: an interpreter is taken only if it loads both packages and
  // exits with 0.
  for (const char* python : {"/usr/bin/python3", "python3"})
    if (std::system((std::string(python) + " -c 'import pandas, xlrd' >/dev/null 2>&1").c_str()) == 0)
      return python;
  return std::nullopt;
}

void compareWholeProcesses(const std::filesystem::path& path, double fileMiB) {
  using tavrel::bench::shellQuoted;
  const std::filesystem::path source = TAVREL_SOURCE_DIR;
  const std::string file = shellQuoted(path.string());
  ProcessRuns core, javascript, pandas;
#ifdef TAVREL_AGENT_PATH
  // Without TAVREL_AGENT_PATH this step is compiled out, `core` stays empty and the report shows
  // it as unavailable.
  core = timeProcess(shellQuoted(TAVREL_AGENT_PATH) + " profile --json " + file, kCoreRuns,
                     [](const tavrel::json& line) { return line["profile"].value("rowCount", -1.0); });
#endif
  // Error output is dropped, so a missing node or package shows up only through the failed exit,
  // which leaves the result empty.
  javascript = timeProcess("node " + shellQuoted((source / "bench" / "xlsx_profile_anchor.mjs").string()) +
                               " " + file + " " + shellQuoted((source / "web").string()) + " 2>/dev/null",
                           kAnchorRuns, [](const tavrel::json& line) { return line.value("rows", -1.0); });
  if (const auto python = pythonWithPandas())
    pandas = timeProcess(*python + " " + shellQuoted((source / "bench" / "xls_pandas_anchor.py").string()) +
                             " " + file + " 2>/dev/null",
                         kAnchorRuns, [](const tavrel::json& line) { return line.value("rows", -1.0); });

  std::printf(
      "\nWhole process, a %.1f MiB XLS of %u rows (first sheet, formatted text), same file on each side:\n",
      fileMiB, kRows);
  printRuns("core: tavrel-agent profile --json", core, nullptr);
  printRuns("Node.js: xlsx (SheetJS) + the same profile", javascript, &core);
  printRuns("Python: pandas.read_excel (xlrd), read only", pandas, &core);
  // Everything below divides by or compares the core's median, which does not exist without a run.
  if (!core.ran()) return (void)std::printf("  core unavailable (build the shell: tavrel-agent)\n");
  const auto verdict = [](bool met) { return met ? "met" : "NOT MET"; };
  std::printf("  budget: time ≤ %.0f ms: %s\n", kMaxMs, verdict(core.median() <= kMaxMs));
  if (javascript.ran())
    std::printf("  budget: ≥ %.0f× faster than SheetJS (%.1f×): %s\n", kMinTimesJavaScript,
                javascript.median() / core.median(),
                verdict(javascript.median() / core.median() >= kMinTimesJavaScript));
  std::printf("  aim: time ≤ %.0f ms: %s\n", kAimMs, verdict(core.median() <= kAimMs));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const tavrel::StagedFile& file = workbookFile();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Must outlive the comparison: its destructor deletes the file that the child processes read.
  const tavrel::bench::TemporaryFile onDisk(file.name, file.bytes());
  compareWholeProcesses(onDisk.path(), static_cast<double>(file.size()) / (1024.0 * 1024.0));
  return 0;
}
