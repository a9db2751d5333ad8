#pragma once
#include <stdexcept>

namespace tavrel {

// A failure whose message is written for the user: the services' own error texts and the file
// readers' errors. Any other failure's message is for the log; the user reads the caller's
// fallback text instead (failureText).
class ShownFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tavrel
