#pragma once
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/platform/asio.hpp"

namespace tavrel::test {

// Runs every handler that is ready now (also after `io` ran out of work earlier).
inline void runReady(asio::io_context& io) {
  io.restart();
  io.poll();
}

// Runs `io` until `done()` holds or `limit` of real time passed (a guard against a hung test,
// not a timing assertion); returns done().
bool runUntil(asio::io_context& io, const std::function<bool()>& done,
              std::chrono::milliseconds limit = std::chrono::seconds(20));

// What a spawned task left for the test that waits on it. Shared with the task's completion, so a
// task that outlives a timed-out wait finishes into live memory; the wait's timeout cancels it.
template <typename T>
struct SpawnedTask {
  std::optional<T> result;
  std::exception_ptr failure;
  bool finished = false;
  asio::cancellation_signal cancel;
};

// Runs the coroutine on `io` while `drive(finished)` turns the loop, and returns its result,
// rethrowing its failure.
template <typename T>
T runTaskWith(asio::io_context& io, Task<T> task, const std::function<void(const bool& finished)>& drive) {
  auto spawned = std::make_shared<SpawnedTask<T>>();
  asio::co_spawn(
      io, std::move(task),
      asio::bind_cancellation_slot(spawned->cancel.slot(), [spawned](std::exception_ptr e, T value) {
        spawned->failure = e;
        if (!e) spawned->result.emplace(std::move(value));
        spawned->finished = true;
      }));
  drive(spawned->finished);
  if (!spawned->finished) {
    spawned->cancel.emit(asio::cancellation_type::terminal);
    throw std::runtime_error("task did not finish in time");
  }
  if (spawned->failure) std::rethrow_exception(spawned->failure);
  return std::move(*spawned->result);
}

// Runs the coroutine to completion on `io` and returns its result, rethrowing its failure.
template <typename T>
T runTask(asio::io_context& io, Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  return runTaskWith(io, std::move(task), [&](const bool& finished) {
    runUntil(
        io, [&] { return finished; }, limit);
  });
}

void runTask(asio::io_context& io, Task<void> task,
             std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace tavrel::test
