#pragma once
#include <mutex>
#include <string>
#include <vector>

namespace tavrel {

// The core's messages waiting for the GTK thread, taken there as one batch: those posted ahead
// (what something waits on: a request, a fetch's cancel) first, so none waits behind a large
// state; each lane in the order posted. Safe to use from any thread.
class DeliveryQueue {
 public:
  // Each returns true when the message starts a batch: the caller then schedules a take().
  bool post(std::string message);
  bool postAhead(std::string message);

  // The batch so far, those posted ahead first; the next message starts a new one.
  std::vector<std::string> take();

 private:
  bool push(std::vector<std::string>& lane, std::string message);

  std::mutex mutex_;
  std::vector<std::string> ahead_;
  std::vector<std::string> messages_;
  bool scheduled_ = false;
};

}  // namespace tavrel
