#pragma once
// Entries of POST /api/agent/audit: what was done, to what, and how it ended. Only these four
// texts are kept, never anything else a client sends along.
#include <cstdint>
#include <string>
#include <vector>

#include "sandbox/sqlite_database.hpp"

namespace tavrel::sandbox {

struct AuditEntry {
  std::string id;
  std::string userId;
  std::string organisationId;  // empty when the caller has none
  std::string action;
  std::string resource;
  std::string status;
  std::string summary;
  std::int64_t createdMs = 0;
};

class AuditLog {
 public:
  explicit AuditLog(SqliteDatabase& db);

  void add(const AuditEntry& entry);
  // The user's entries, newest first.
  std::vector<AuditEntry> of(const std::string& userId) const;

 private:
  SqliteDatabase& db_;
};

}  // namespace tavrel::sandbox
