#pragma once
#include <exception>
#include <stop_token>

namespace tavrel {

// Long work on a thread of its own (reading and profiling a file) ends early once its owner has
// gone (the card closed, the chat was left or cleared, the app quits): it looks at the owner's
// stop token between steps and leaves with WorkStopped.
class WorkStopped : public std::exception {
 public:
  const char* what() const noexcept override { return "The work was stopped"; }
};

inline void throwIfStopped(const std::stop_token& stop) {
  if (stop.stop_requested()) throw WorkStopped();
}

}  // namespace tavrel
