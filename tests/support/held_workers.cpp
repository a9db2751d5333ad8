/*
 * Queues work under a mutex and, on release, starts one thread for each queued item.
 */
#include "tests/support/held_workers.hpp"

namespace tavrel::test {

HeldWorkers::~HeldWorkers() {
  join();
}

void HeldWorkers::join() {
  running_.clear();  // a jthread joins as it goes
}

void HeldWorkers::run(std::function<void()> work) {
  const std::lock_guard lock(mutex_);
  held_.push_back(std::move(work));
  ++given_;
}

std::size_t HeldWorkers::given() const {
  const std::lock_guard lock(mutex_);
  return given_;
}

void HeldWorkers::release() {
  std::vector<std::function<void()>> work;
  {
    const std::lock_guard lock(mutex_);
    // The swap empties held_, so a second release() starts only the work given since the first.
    work.swap(held_);
  }
  for (auto& item : work) running_.emplace_back(std::move(item));
}

}  // namespace tavrel::test
