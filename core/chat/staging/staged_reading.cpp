/*
 * Starts the reading of a staged spreadsheet on a worker and lets coroutines wait for its result.
 * The worker hands the result back by posting to the core executor, where finish stores it and
 * wakes the waiters. The StagedFile shares ownership of the reading, while the worker holds it
 * only weakly.
 */
#include "core/chat/staging/staged_reading.hpp"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>

#include "core/base/work_stopped.hpp"
#include "core/tabular/profile/spreadsheet_names.hpp"

namespace tavrel {

StagedFile stageFile(std::string name, std::string mimeType, std::shared_ptr<const std::string> bytes,
                     WorkerThreads& workers, const asio::any_io_executor& core) {
  std::shared_ptr<StagedReading> reading;
  if (tabular::isSpreadsheetName(name)) {
    reading = std::make_shared<StagedReading>();
    // Name and bytes are copied into the task because both are moved into the StagedFile below.
    // The weak owner keeps the task from prolonging the life of a reading that nobody wants.
    workers.run([name, bytes, stop = reading->stopToken(), core, owner = std::weak_ptr(reading)]() mutable {
      std::shared_ptr<const FileReading> result;
      try {
        result = std::make_shared<const FileReading>(readSpreadsheet(name, std::move(bytes), stop));
      } catch (const WorkStopped&) {
        return;  // nobody holds the file any more
      }
      asio::post(core, [owner = std::move(owner), result = std::move(result)]() mutable {
        // The last holder may have let go between the post and this moment, so the owner is locked
        // only here.
        if (const auto held = owner.lock()) held->finish(std::move(result));
      });
    });
  }
  return StagedFile{.name = std::move(name),
                    .mimeType = std::move(mimeType),
                    .content = std::move(bytes),
                    .reading = std::move(reading)};
}

// Taking the file by value keeps its reading alive while the coroutine is suspended.
Task<std::shared_ptr<const FileReading>> awaitReading(StagedFile file) {
  if (!file.reading) co_return nullptr;
  if (!file.reading->result()) {
    // The waiter's own timer, never expiring: the reading's end cancels it. A waiter that was
    // cancelled first has let go of it, and the end then finds nothing to wake.
    const auto wake = std::make_shared<asio::steady_timer>(co_await asio::this_coro::executor,
                                                           asio::steady_timer::time_point::max());
    file.reading->whenRead([waiting = std::weak_ptr(wake)] {
      if (const auto timer = waiting.lock()) timer->cancel();
    });
    boost::system::error_code ec;
    // Cancelling the timer is the normal way to be woken and ends the wait with an error, so the
    // code is caught in `ec` rather than thrown.
    co_await wake->async_wait(asio::redirect_error(asio::use_awaitable, ec));
    const auto state = co_await asio::this_coro::cancellation_state;
    // Since `ec` looks the same for a finished reading and a cancelled waiter, the cancellation
    // state and the result tell them apart.
    if (state.cancelled() != asio::cancellation_type::none || !file.reading->result())
      throw boost::system::system_error(asio::error::operation_aborted);
  }
  co_return file.reading->result();
}

Task<void> awaitReadings(std::vector<StagedFile> files) {
  // Waiting in turn does not hold up the readings themselves, which run on the workers; one that
  // is already finished returns at once.
  for (auto& file : files) co_await awaitReading(std::move(file));
}

}  // namespace tavrel
