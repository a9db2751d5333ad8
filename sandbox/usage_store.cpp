/*
 * Holds usage records in memory and picks the most specific one: the organisation's own, then the
 * shared one, then a default of no usage.
 */
#include "sandbox/usage_store.hpp"

namespace tavrel::sandbox {

Json UsageStore::recordOf(const std::string& organisationId) const {
  if (const auto it = records_.find(organisationId); it != records_.end()) return it->second;
  if (!everyone_.is_null()) return everyone_;
  return Json{{"organisationId", organisationId},
              {"tokensUsed", 0},
              {"tokenLimit", kFreeTokenLimit},
              {"percentage", 0},
              {"throttled", false},
              {"accountType", "free"}};
}

void UsageStore::set(const std::optional<std::string>& organisationId, Json record) {
  if (!organisationId) {
    // A null record needs no erasing here, since recordOf takes a null `everyone_` as unset.
    everyone_ = std::move(record);
  } else if (record.is_null()) {
    records_.erase(*organisationId);
  } else {
    records_[*organisationId] = std::move(record);
  }
}

}  // namespace tavrel::sandbox
