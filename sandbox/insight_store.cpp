/*
 * Keeps insights in an SQLite table, each as JSON text beside the columns used to look it up. add
 * either inserts a row or merges into the one with the same organisation and fingerprint; list,
 * find and clear work on the rows it leaves. The "$id" inside the record must equal the id column,
 * since clients get the first and find searches the second.
 */
#include "sandbox/insight_store.hpp"

#include "sandbox/appwrite_ids.hpp"
#include "sandbox/time_text.hpp"

namespace tavrel::sandbox {

InsightStore::InsightStore(SqliteDatabase& db, const Clock& clock) : db_(db), clock_(clock) {
  db_.exec(
      "CREATE TABLE IF NOT EXISTS insights (seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL UNIQUE, "
      "organisation_id TEXT NOT NULL, fingerprint TEXT, record TEXT NOT NULL);"
      "CREATE INDEX IF NOT EXISTS insights_by_organisation ON insights (organisation_id, seq);");
}

Json InsightStore::add(const std::string& organisationId, const Json& fields) {
  // The lookup and the write share one transaction, so the count that is raised is the one stored
  // at that moment.
  return db_.transaction([&] {
    const auto now = isoUtcDate(clock_.nowMs());
    std::optional<std::string> fingerprint;
    // A missing, empty or non-text fingerprint is stored as NULL, and such a record is inserted as
    // a new row each time.
    if (auto it = fields.find("fingerprint");
        it != fields.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
      fingerprint = it->get<std::string>();
    if (fingerprint) {
      auto existing =
          db_.prepare("SELECT id, record FROM insights WHERE organisation_id = ? AND fingerprint = ?");
      existing.bind(organisationId, fingerprint);
      if (existing.step()) {
        const auto id = existing.text(0);
        auto record = Json::parse(existing.text(1));
        // The count is read before the merge because the new fields may carry their own. A record
        // without one counts as 1, so its first repeat gives 2.
        const auto count = record.value("occurrence_count", Json(1));
        for (const auto& [name, value] : fields.items()) record[name] = value;
        // Set after the merge, so that an "$id" among the new fields cannot replace the row's own.
        record["$id"] = id;
        record["occurrence_count"] = (count.is_number() ? count.get<double>() : 1) + 1;
        if (!fields.contains("last_detected_at")) record["last_detected_at"] = now;
        record["$updatedAt"] = now;
        db_.prepare("UPDATE insights SET record = ? WHERE id = ?").bind(toText(record), id).run();
        return record;
      }
    }
    Json record = fields;
    const auto id = uniqueId(clock_);
    record["$id"] = id;
    // A given creation time is kept, which lets a caller plant older insights; "$id" and
    // "$updatedAt" are always overwritten.
    if (!record.contains("$createdAt")) record["$createdAt"] = now;
    record["$updatedAt"] = now;
    db_.prepare("INSERT INTO insights (id, organisation_id, fingerprint, record) VALUES (?, ?, ?, ?)")
        .bind(id, organisationId, fingerprint, toText(record))
        .run();
    return record;
  });
}

std::vector<Json> InsightStore::list(const std::vector<std::string>& organisationIds,
                                     std::size_t limit) const {
  std::vector<Json> records;
  for (const auto& organisationId : organisationIds) {
    // seq follows the order of insertion and a merge leaves it alone, so a finding found again
    // keeps its place in the list.
    auto rows = db_.prepare("SELECT record FROM insights WHERE organisation_id = ? ORDER BY seq DESC");
    rows.bind(organisationId);
    while (records.size() < limit && rows.step()) records.push_back(Json::parse(rows.text(0)));
  }
  return records;
}

// Searches across all organisations; the caller must compare organisationId before showing the
// record, as investigate does.
std::optional<StoredInsight> InsightStore::find(const std::string& id) const {
  auto row = db_.prepare("SELECT organisation_id, record FROM insights WHERE id = ?");
  row.bind(id);
  if (!row.step()) return std::nullopt;
  return StoredInsight{row.text(0), Json::parse(row.text(1))};
}

void InsightStore::clear(const std::string& organisationId) {
  db_.prepare("DELETE FROM insights WHERE organisation_id = ?").bind(organisationId).run();
}

}  // namespace tavrel::sandbox
