// `tavrel-agent profile --json` on a 20 MiB CSV, timed as a process from its start to its exit,
// against the same command run inside this process (the work itself) and against
// `tavrel-agent --version` (the program's start and exit alone). What the process adds to the
// work is the cost of starting it: the libraries it loads and binds.
// Usage: profile_command_bench [benchmark flags] [PROGRAM], PROGRAM another build's tavrel-agent.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include "bench/node_anchor.hpp"
#include "bench/recording_reporter.hpp"
#include "bench/sales_csv.hpp"
#include "core/app/profile_command.hpp"

extern char** environ;

namespace {

// Runs the program with `args`, its output to /dev/null, and waits for it; throws unless it
// exits with 0.
void runProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(args[0] + " failed");
}

// An output that keeps nothing, as /dev/null does for the process.
class NullBuffer final : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// The tavrel-agent measured: this build's unless another is named.
std::string program = TAVREL_AGENT_PROGRAM;

const tavrel::bench::TemporaryFile& csvOnDisk() {
  static const tavrel::bench::TemporaryFile file("sales-2024.csv",
                                                 tavrel::bench::generateSalesCsv(20u << 20));
  return file;
}

void ProfileCommandProcess(benchmark::State& state) {
  const std::vector<std::string> args{program, "profile", "--json", csvOnDisk().path().string()};
  for (auto _ : state) runProgram(args);
}

void ProfileCommandInProcess(benchmark::State& state) {
  const std::vector<std::string> args{"--json", csvOnDisk().path().string()};
  NullBuffer nothing;
  std::ostream out(&nothing);
  for (auto _ : state)
    if (tavrel::runProfileCommand(args, out, out) != 0) state.SkipWithError("the profile command failed");
}

void VersionCommandProcess(benchmark::State& state) {
  const std::vector<std::string> args{program, "--version"};
  for (auto _ : state) runProgram(args);
}

BENCHMARK(ProfileCommandProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(10);
BENCHMARK(ProfileCommandInProcess)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(10);
BENCHMARK(VersionCommandProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5)->Repetitions(10);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc == 2) program = argv[1];
  if (argc > 2 && benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  csvOnDisk();
  tavrel::bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const auto process = reporter.medianMs("ProfileCommandProcess");
  const auto work = reporter.medianMs("ProfileCommandInProcess");
  const auto start = reporter.medianMs("VersionCommandProcess");
  if (!process || !work || !start) return 0;
  const auto spread = [&](const char* name) {
    const auto [low, high] = reporter.rangeMs(name);
    char text[48];
    std::snprintf(text, sizeof text, "(%.1f–%.1f)", low, high);
    return std::string(text);
  };
  std::printf("\n%s profile --json on a 20.0 MiB CSV, medians of %zu repetitions (lowest–highest):\n",
              program.c_str(), reporter.repetitions("ProfileCommandProcess"));
  std::printf("  %-44s %8.1f ms %s\n", "the process, start to exit", *process,
              spread("ProfileCommandProcess").c_str());
  std::printf("  %-44s %8.1f ms %s\n", "the same command inside this process", *work,
              spread("ProfileCommandInProcess").c_str());
  std::printf("  %-44s %8.1f ms %s\n", "`tavrel-agent --version`, start to exit", *start,
              spread("VersionCommandProcess").c_str());
  std::printf("  %-44s %8.1f ms\n", "what the process adds to the work", *process - *work);
  std::printf("  budget: the process adds ≤ 100 ms (aim 60 ms): %s\n",
              *process - *work <= 100 ? "met" : "NOT MET");
  return 0;
}
