/*
 * Keeps audit entries in one SQLite table, where add inserts a row and of reads one user's rows
 * back. The database is held by reference and must outlive the log.
 */
#include "sandbox/audit_log.hpp"

namespace tavrel::sandbox {

// An existing table is kept as it is, so a column added to this text does not reach a database
// that already has the table.
AuditLog::AuditLog(SqliteDatabase& db) : db_(db) {
  db_.exec(
      "CREATE TABLE IF NOT EXISTS agent_audit (seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL, "
      "user_id TEXT NOT NULL, organisation_id TEXT NOT NULL, action TEXT NOT NULL, resource TEXT NOT NULL, "
      "status TEXT NOT NULL, summary TEXT NOT NULL, created_at INTEGER NOT NULL)");
}

void AuditLog::add(const AuditEntry& entry) {
  // The values are bound by position, so their order must match the column list.
  db_.prepare(
         "INSERT INTO agent_audit (id, user_id, organisation_id, action, resource, status, summary, "
         "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
      .bind(entry.id, entry.userId, entry.organisationId, entry.action, entry.resource, entry.status,
            entry.summary, entry.createdMs)
      .run();
}

std::vector<AuditEntry> AuditLog::of(const std::string& userId) const {
  // Sorting by seq, which grows with each insert, keeps the order right even for entries with the
  // same created_at.
  auto statement = db_.prepare(
      "SELECT id, user_id, organisation_id, action, resource, status, summary, created_at FROM agent_audit "
      "WHERE user_id = ? ORDER BY seq DESC");
  statement.bind(userId);
  std::vector<AuditEntry> entries;
  // Column numbers follow the SELECT list, and that list follows the field order of AuditEntry;
  // change all three together.
  while (statement.step())
    entries.push_back({statement.text(0), statement.text(1), statement.text(2), statement.text(3),
                       statement.text(4), statement.text(5), statement.text(6), statement.integer(7)});
  return entries;
}

}  // namespace tavrel::sandbox
