/*
 * Counts hits per key in fixed time windows and reports the result with its rate-limit headers.
 */
#include "sandbox/abuse_limits.hpp"

namespace tavrel::sandbox {

AbuseOutcome AbuseLimits::hit(const std::string& key, AbuseRule rule) {
  if (!enabled_ || rule.limit <= 0 || rule.periodSeconds <= 0) return {};
  const auto now = clock_.nowMs() / 1000;
  // Integer division aligns the window: at 7250 s with a period of 3600 it starts at 7200 and
  // resets at 10800.
  const auto start = now / rule.periodSeconds * rule.periodSeconds;
  auto& window = windows_[key];
  if (window.startSeconds != start) window = Window{start, 0};
  // With a limit of 10, the tenth hit passes with 0 remaining and the eleventh is refused.
  const bool refused = window.count >= rule.limit;
  if (!refused) ++window.count;
  return AbuseOutcome{refused,
                      {{"X-RateLimit-Limit", std::to_string(rule.limit)},
                       {"X-RateLimit-Remaining", std::to_string(rule.limit - window.count)},
                       {"X-RateLimit-Reset", std::to_string(start + rule.periodSeconds)}}};
}

void AbuseLimits::reset() {
  windows_.clear();
  enabled_ = startEnabled_;
}

}  // namespace tavrel::sandbox
