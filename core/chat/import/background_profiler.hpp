#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "core/chat/files/staged_file.hpp"
#include "core/platform/asio.hpp"
#include "core/tabular/profile/file_profile.hpp"

namespace tavrel {

// What profiling one staged file gave: a file that is not a spreadsheet gets neither.
struct ProfileOutcome {
  std::optional<tabular::FileProfile> profile;
  std::optional<std::string> error;  // the reader's message, or "Could not read this file"
};

// Throws WorkStopped once `stop` is requested.
ProfileOutcome profileOutcomeOf(const StagedFile& file, const std::stop_token& stop = {});

// Profiles the files of a batch all at once, each spreadsheet on a thread of its own, so that the
// core thread stays free. The outcomes come back together, in file order, on the core executor,
// unless the batch was stopped or the profiler is gone by then. Stopping, and the destruction,
// make the threads still reading or profiling give up within moments; the destruction waits
// for that.
class BackgroundProfiler {
 public:
  using Done = std::function<void(std::vector<ProfileOutcome>)>;

  explicit BackgroundProfiler(asio::any_io_executor executor);
  ~BackgroundProfiler();
  BackgroundProfiler(const BackgroundProfiler&) = delete;
  BackgroundProfiler& operator=(const BackgroundProfiler&) = delete;

  void profile(std::vector<StagedFile> files, Done done);
  // Stops every batch still running; their outcomes never come.
  void stop();

 private:
  struct Batch {
    std::vector<ProfileOutcome> outcomes;
    std::size_t pending = 0;
    Done done;                          // empty once stopped
    std::vector<std::jthread> workers;  // a jthread asks its work to stop before it is joined
  };
  // Reaches the profiler from handlers posted by workers; cleared when the profiler goes.
  struct Link {
    BackgroundProfiler* profiler;
  };

  void deliver(std::uint64_t batch, std::size_t index, ProfileOutcome outcome);

  asio::any_io_executor executor_;
  std::shared_ptr<Link> link_;
  std::uint64_t nextBatch_ = 0;
  std::map<std::uint64_t, Batch> batches_;
};

}  // namespace tavrel
