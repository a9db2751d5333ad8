/*
 * Collects messages in two lanes under one mutex, with a flag that stays set while a take() is
 * due.
 */
#include "shell/desktop/delivery_queue.hpp"

#include <iterator>

namespace tavrel {

bool DeliveryQueue::post(std::string message) {
  return push(messages_, std::move(message));
}

bool DeliveryQueue::postAhead(std::string message) {
  return push(ahead_, std::move(message));
}

// Returns true only for the first message since the last take(), whichever lane it joins: three
// posts in a row give true, false, false.
bool DeliveryQueue::push(std::vector<std::string>& lane, std::string message) {
  std::lock_guard lock(mutex_);
  lane.push_back(std::move(message));
  if (scheduled_) return false;
  scheduled_ = true;
  return true;
}

std::vector<std::string> DeliveryQueue::take() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> batch;
  batch.swap(ahead_);
  batch.insert(batch.end(), std::make_move_iterator(messages_.begin()),
               std::make_move_iterator(messages_.end()));
  messages_.clear();
  // Reset under the same lock that empties the lanes, so no message can slip in between and go
  // unscheduled.
  scheduled_ = false;
  return batch;
}

}  // namespace tavrel
