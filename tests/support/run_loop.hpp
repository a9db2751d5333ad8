#pragma once
#include <chrono>
#include <exception>
#include <functional>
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

// Runs the coroutine on `io` while `drive(finished)` turns the loop, and returns its result,
// rethrowing its failure.
template <typename T>
T runTaskWith(asio::io_context& io, Task<T> task, const std::function<void(const bool& finished)>& drive) {
  std::optional<T> result;
  std::exception_ptr failure;
  bool finished = false;
  asio::co_spawn(io, std::move(task), [&](std::exception_ptr e, T value) {
    failure = e;
    if (!e) result.emplace(std::move(value));
    finished = true;
  });
  drive(finished);
  if (!finished) throw std::runtime_error("task did not finish in time");
  if (failure) std::rethrow_exception(failure);
  return std::move(*result);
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
