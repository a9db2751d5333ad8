#pragma once
#include <boost/asio/thread_pool.hpp>
#include <cstddef>
#include <functional>

namespace tavrel {

// Where work runs that would hold up the core thread (reading a staged file). The work gets
// only immutable data, touches no core state and posts its result back to the core's executor.
class WorkerThreads {
 public:
  virtual ~WorkerThreads() = default;
  virtual void run(std::function<void()> work) = 0;
};

// A small pool of threads, taken in order of arrival. Its destruction drops the work not yet
// started and waits for the work under way, which its owner has asked to stop by then.
class WorkerPool final : public WorkerThreads {
 public:
  explicit WorkerPool(std::size_t threads);
  ~WorkerPool() override;
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void run(std::function<void()> work) override;

 private:
  boost::asio::thread_pool pool_;
};

}  // namespace tavrel
