#pragma once
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/platform/worker_threads.hpp"

namespace tavrel::test {

// Worker threads that hold back the work they are given until the test releases it, so that a
// test sees the core while a file is still being read, with no timing involved. Released work
// runs on a thread of its own, as a pool's would; the destruction waits for it.
class HeldWorkers final : public WorkerThreads {
 public:
  ~HeldWorkers() override;
  void run(std::function<void()> work) override;

  // How much work was given so far, released or not.
  std::size_t given() const;
  // Starts the work held so far.
  void release();
  // Waits until the work released so far has ended.
  void join();

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> held_;
  std::size_t given_ = 0;
  std::vector<std::jthread> running_;
};

}  // namespace tavrel::test
