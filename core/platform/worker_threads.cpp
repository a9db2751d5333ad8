/*
 * Runs work on a fixed number of threads; destruction abandons queued work and waits for running
 * work.
 */
#include "core/platform/worker_threads.hpp"

#include <boost/asio/post.hpp>

namespace tavrel {

WorkerPool::WorkerPool(std::size_t threads) : pool_(threads) {}

WorkerPool::~WorkerPool() {
  pool_.stop();
  pool_.join();
}

void WorkerPool::run(std::function<void()> work) {
  boost::asio::post(pool_, std::move(work));
}

}  // namespace tavrel
