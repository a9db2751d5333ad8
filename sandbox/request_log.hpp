#pragma once
// Which requests arrived since the last reset: method, path and time only, never a header.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace tavrel::sandbox {

struct LoggedRequest {
  std::string method;
  std::string path;
  std::int64_t timeMs = 0;
};

class RequestLog {
 public:
  void record(LoggedRequest request);
  // Those of `path` (all when empty), oldest first.
  std::vector<LoggedRequest> of(const std::string& path) const;
  void clear() { entries_.clear(); }

 private:
  static constexpr std::size_t kCapacity = 100000;  // a long-running sandbox keeps the newest
  std::deque<LoggedRequest> entries_;
};

}  // namespace tavrel::sandbox
