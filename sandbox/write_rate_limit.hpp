#pragma once
// The document service's rate limit on document writes, as tests switch it on: after `after`
// more writes to a collection pass, the next `refused` ones answer 429 as Appwrite's abuse
// limit does, then writes pass again.
#include <cstddef>
#include <map>
#include <string>

#include "sandbox/json.hpp"

namespace tavrel::sandbox {

class WriteRateLimit {
 public:
  // Reads {"collection", "after"?: 0, "refused"?: 1}; "refused" 0 lifts the limit. Throws
  // std::invalid_argument naming what is wrong.
  void set(const Json& limit);
  // Counts one write to the collection; true when the limit refuses it.
  bool refuses(const std::string& collection);
  void clear() { limits_.clear(); }

 private:
  struct Limit {
    std::size_t after = 0;
    std::size_t refused = 0;
  };
  std::map<std::string, Limit> limits_;
};

}  // namespace tavrel::sandbox
