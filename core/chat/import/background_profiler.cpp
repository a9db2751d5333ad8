/*
 * Profiles batches of files off the core thread and gives each batch's outcomes back in one call.
 * profile() registers a batch and starts its work; a worker touches no batch itself but posts its
 * outcome to the executor, where deliver() stores it and counts down. Batches are thus changed on
 * the executor's side alone, without a lock, which needs profile(), stop() and the destructor to
 * be called there too.
 */
#include "core/chat/import/background_profiler.hpp"

#include <system_error>

#include "core/base/work_stopped.hpp"
#include "core/tabular/profile/spreadsheet_names.hpp"
#include "core/tabular/profile/tabular_contents.hpp"

namespace tavrel {

ProfileOutcome profileOutcomeOf(const StagedFile& file, const std::stop_token& stop) {
  if (!tabular::isSpreadsheetName(file.name)) return {};
  constexpr const char* kUnreadable = "Could not read this file";
  try {
    return ProfileOutcome{.profile = tabular::profileFile(file.name, file.content, stop)};
  } catch (const WorkStopped&) {
    throw;
  } catch (const std::exception& e) {
    const std::string message = dynamic_cast<const tabular::TabularReadError*>(&e) ? e.what() : "";
    return ProfileOutcome{.error = message.empty() ? kUnreadable : message};
  }
}

BackgroundProfiler::BackgroundProfiler(asio::any_io_executor executor)
    : executor_(std::move(executor)), link_(std::make_shared<Link>(Link{this})) {}

BackgroundProfiler::~BackgroundProfiler() {
  // Cleared before the join: handlers already posted may run after the profiler is gone, and they
  // find null through the link they share.
  link_->profiler = nullptr;
  batches_.clear();  // joins the workers still profiling
}

void BackgroundProfiler::profile(std::vector<StagedFile> files, Done done) {
  const auto id = nextBatch_++;
  auto& batch = batches_[id];
  batch.outcomes.resize(files.size());
  batch.pending = files.size();
  batch.done = std::move(done);
  for (std::size_t index = 0; index < files.size(); ++index) {
    // Asked before the file is moved into the work below.
    const bool spreadsheet = tabular::isSpreadsheetName(files[index].name);
    auto work = [executor = executor_, link = link_, id, index,
                 file = std::move(files[index])](const std::stop_token& stop = {}) {
      ProfileOutcome outcome;
      try {
        outcome = profileOutcomeOf(file, stop);
      } catch (const WorkStopped&) {
        // still reported, so that the stopped batch is cleared away
      }
      asio::post(executor, [link, id, index, outcome = std::move(outcome)]() mutable {
        if (link->profiler) link->profiler->deliver(id, index, std::move(outcome));
      });
    };
    if (spreadsheet) {
      try {
        // Passes a copy, so the work is still whole for the post below when no thread can be
        // started.
        batch.workers.emplace_back(work);
        continue;
      } catch (const std::system_error&) {
        // no thread to be had: profile on the core thread
      }
    }
    asio::post(executor_, std::move(work));
  }
  // An empty batch is posted as well, so done runs after profile() has returned. Index 0 lies
  // outside its empty outcomes and is ignored.
  if (files.empty())
    asio::post(executor_, [link = link_, id] {
      if (link->profiler) link->profiler->deliver(id, 0, {});
    });
}

void BackgroundProfiler::stop() {
  for (auto& [id, batch] : batches_) {
    // Only the callback goes now; the batch stays until its last outcome is delivered.
    batch.done = nullptr;
    for (auto& worker : batch.workers) worker.request_stop();
  }
}

void BackgroundProfiler::deliver(std::uint64_t id, std::size_t index, ProfileOutcome outcome) {
  const auto it = batches_.find(id);
  if (it == batches_.end()) return;
  auto& batch = it->second;
  if (index < batch.outcomes.size()) batch.outcomes[index] = std::move(outcome);
  // With three files pending falls to 2, 1 and 0, and the third delivery goes on. An empty batch
  // starts at 0 and passes straight through.
  if (batch.pending > 0 && --batch.pending > 0) return;
  // Moved out before the erase destroys the batch; done is called last, so it may start another
  // batch.
  auto done = std::move(batch.done);
  auto outcomes = std::move(batch.outcomes);
  batches_.erase(it);  // its workers have posted their last: joining them ends at once
  if (done) done(std::move(outcomes));
}

}  // namespace tavrel
