#pragma once
// Appwrite's abuse limits: a count of hits per key in fixed windows of a period (aligned to
// multiples of it, as Appwrite's are). Off unless switched on, so that tests which sign in or
// write many times are not refused; a real server has them on.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/platform/clock.hpp"

namespace tavrel::sandbox {

struct AbuseRule {
  std::int64_t limit = 0;
  std::int64_t periodSeconds = 0;
};

struct AbuseOutcome {
  bool refused = false;
  // X-RateLimit-Limit, -Remaining and -Reset (unix seconds at which the window ends).
  std::vector<std::pair<std::string, std::string>> headers;
};

class AbuseLimits {
 public:
  AbuseLimits(const Clock& clock, bool enabled) : clock_(clock), enabled_(enabled), startEnabled_(enabled) {}

  void setEnabled(bool enabled) { enabled_ = enabled; }
  // Counts one hit of `key` under `rule`; a refused hit is not counted. No headers when off.
  AbuseOutcome hit(const std::string& key, AbuseRule rule);
  // Forgets every count and goes back to the state the sandbox started in.
  void reset();

 private:
  struct Window {
    std::int64_t startSeconds = 0;
    std::int64_t count = 0;
  };
  const Clock& clock_;
  bool enabled_;
  bool startEnabled_;
  std::map<std::string, Window> windows_;
};

}  // namespace tavrel::sandbox
