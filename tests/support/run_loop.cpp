#include "tests/support/run_loop.hpp"

namespace tavrel::test {

bool runUntil(asio::io_context& io, const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  io.restart();
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    if (io.run_one_for(std::chrono::milliseconds(10)) == 0 && io.stopped()) io.restart();
  }
  return done();
}

void runTask(asio::io_context& io, Task<void> task, std::chrono::milliseconds limit) {
  std::exception_ptr failure;
  bool finished = false;
  asio::co_spawn(io, std::move(task), [&](std::exception_ptr e) {
    failure = e;
    finished = true;
  });
  if (!runUntil(
          io, [&] { return finished; }, limit))
    throw std::runtime_error("task did not finish in time");
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tavrel::test
