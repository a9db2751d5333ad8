#include "core/chat/import/background_profiler.hpp"

#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <optional>
#include <stop_token>

#include "core/base/work_stopped.hpp"

namespace tavrel {
namespace {

StagedFile csvFile(std::string name, std::string text) {
  return {std::move(name), "text/csv", std::make_shared<const std::string>(std::move(text))};
}

// A stopped batch never reports, not even with the outcomes its threads had reached; the batches
// after it do.
TEST(BackgroundProfiler, AStoppedBatchNeverReports) {
  asio::io_context io;
  auto guard = asio::make_work_guard(io);
  bool stoppedReported = false;
  std::optional<std::vector<ProfileOutcome>> later;
  {
    BackgroundProfiler profiler(io.get_executor());
    profiler.profile({csvFile("a.csv", "x\n1\n")},
                     [&](std::vector<ProfileOutcome>) { stoppedReported = true; });
    profiler.stop();
    profiler.profile({csvFile("b.csv", "y\n2\n")},
                     [&](std::vector<ProfileOutcome> outcomes) { later = outcomes; });
    while (!later) io.run_one();
  }
  guard.reset();
  io.run();
  EXPECT_FALSE(stoppedReported);
  ASSERT_EQ(later->size(), 1u);
  ASSERT_TRUE(later->front().profile);
  EXPECT_EQ(later->front().profile->headers, std::vector<std::string>{"y"});
}

// The work of a stopped batch leaves with WorkStopped instead of an outcome.
TEST(BackgroundProfiler, ProfilingStopsWhenAsked) {
  std::stop_source stop;
  const auto file = csvFile("a.csv", "x\n1\n");
  EXPECT_TRUE(profileOutcomeOf(file, stop.get_token()).profile);
  stop.request_stop();
  EXPECT_THROW(profileOutcomeOf(file, stop.get_token()), WorkStopped);
}

}  // namespace
}  // namespace tavrel
