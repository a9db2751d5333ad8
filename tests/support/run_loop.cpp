/*
 * Turns an io_context in short slices until a condition holds or time runs out, and lets a task
 * without a value use the runTask that returns one.
 */
#include "tests/support/run_loop.hpp"

namespace tavrel::test {

bool runUntil(asio::io_context& io, const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  io.restart();
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    // Once out of work, an io_context stays stopped until restart().
    if (io.run_one_for(std::chrono::milliseconds(10)) == 0 && io.stopped()) io.restart();
  }
  return done();
}

void runTask(asio::io_context& io, Task<void> task, std::chrono::milliseconds limit) {
  // Returning a bool gives SpawnedTask a type that std::optional can hold, which void is not.
  auto finishing = [](Task<void> inner) -> Task<bool> {
    co_await std::move(inner);
    co_return true;
  };
  runTask(io, finishing(std::move(task)), limit);
}

}  // namespace tavrel::test
