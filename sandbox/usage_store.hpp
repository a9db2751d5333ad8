#pragma once
// The organisations' AI token usage as GET /api/ai/usage answers it. Tests set the answer, for
// one organisation or for all, through the control route; without one an organisation has used
// nothing of a free plan's allowance.
#include <map>
#include <optional>
#include <string>

#include "sandbox/json.hpp"

namespace tavrel::sandbox {

class UsageStore {
 public:
  static constexpr double kFreeTokenLimit = 100000;

  Json recordOf(const std::string& organisationId) const;
  // Sets the answer for the organisation, or for every organisation without one of its own when
  // `organisationId` is nothing; a null `record` removes it.
  void set(const std::optional<std::string>& organisationId, Json record);

 private:
  std::map<std::string, Json> records_;
  Json everyone_;
};

}  // namespace tavrel::sandbox
