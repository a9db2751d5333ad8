/*
 * Holds a bounded list of requests in order of arrival and copies out those asked for.
 */
#include "sandbox/request_log.hpp"

namespace tavrel::sandbox {

void RequestLog::record(LoggedRequest request) {
  // Makes room first, so the size never exceeds kCapacity.
  if (entries_.size() == kCapacity) entries_.pop_front();
  entries_.push_back(std::move(request));
}

std::vector<LoggedRequest> RequestLog::of(const std::string& path) const {
  std::vector<LoggedRequest> matching;
  for (const auto& entry : entries_)
    if (path.empty() || entry.path == path) matching.push_back(entry);
  return matching;
}

}  // namespace tavrel::sandbox
