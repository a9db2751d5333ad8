#pragma once
// The insights the Tavrel API found in each organisation's data, as GET /api/ai/insights lists
// them: one record per finding, kept with the organisation it belongs to. A finding found again
// (the same fingerprint in the same organisation) is counted once more instead of added.
#include <optional>
#include <string>
#include <vector>

#include "core/platform/clock.hpp"
#include "sandbox/json.hpp"
#include "sandbox/sqlite_database.hpp"

namespace tavrel::sandbox {

struct StoredInsight {
  std::string organisationId;
  Json record;  // as the list answers it, with "$id" and "$createdAt"
};

class InsightStore {
 public:
  InsightStore(SqliteDatabase& db, const Clock& clock);

  // Adds `fields` (any members; a record is required) to the organisation, or, when an insight
  // with the same fingerprint is there, raises its occurrence count and takes the new fields.
  // Returns the stored record.
  Json add(const std::string& organisationId, const Json& fields);
  // The organisations' insights, newest first, at most `limit`.
  std::vector<Json> list(const std::vector<std::string>& organisationIds, std::size_t limit) const;
  std::optional<StoredInsight> find(const std::string& id) const;
  // Removes every insight of the organisation.
  void clear(const std::string& organisationId);

 private:
  SqliteDatabase& db_;
  const Clock& clock_;
};

}  // namespace tavrel::sandbox
