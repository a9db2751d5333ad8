/*
 * Keeps documents as rows of one SQLite table, with fields and permissions as JSON text. list and
 * get share kColumns and readDocument, so the column order of one must match the indexes of the
 * other. Rows are addressed by database, collection and id, which the table keeps unique together.
 * Access rights are not checked here; callers do that.
 */
#include "sandbox/document_store.hpp"

namespace tavrel::sandbox {
namespace {

constexpr std::string_view kColumns =
    "SELECT database_id, collection_id, id, data, permissions, created_by, created_at, updated_at FROM "
    "documents ";

StoredDocument readDocument(const SqliteStatement& row) {
  StoredDocument document{row.text(0), row.text(1), row.text(2)};
  // With exceptions off, text that does not parse ends up as an empty object, and below as an
  // empty array, so one bad row does not make a whole listing fail.
  document.data = Json::parse(row.text(3), nullptr, false);
  if (!document.data.is_object()) document.data = Json::object();
  document.permissions = Json::parse(row.text(4), nullptr, false);
  if (!document.permissions.is_array()) document.permissions = Json::array();
  document.createdBy = row.text(5);
  document.createdMs = row.integer(6);
  document.updatedMs = row.integer(7);
  return document;
}

}  // namespace

// For the id u1 this gives read("user:u1"), update("user:u1") and delete("user:u1"), the form
// DocumentAccess takes apart.
Json ownerPermissions(std::string_view userId) {
  const auto role = "(\"user:" + std::string(userId) + "\")";
  return Json::array({"read" + role, "update" + role, "delete" + role});
}

DocumentStore::DocumentStore(SqliteDatabase& db) : db_(db) {
  // AUTOINCREMENT does not reuse numbers, so ordering by seq gives creation order even after
  // deletions.
  db_.exec(
      "CREATE TABLE IF NOT EXISTS documents (seq INTEGER PRIMARY KEY AUTOINCREMENT, database_id TEXT NOT "
      "NULL, "
      "collection_id TEXT NOT NULL, id TEXT NOT NULL, data TEXT NOT NULL, permissions TEXT NOT NULL, "
      "created_by TEXT NOT NULL, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL, "
      "UNIQUE (database_id, collection_id, id))");
}

std::vector<StoredDocument> DocumentStore::list(std::string_view databaseId,
                                                std::string_view collectionId) const {
  auto statement =
      db_.prepare(std::string(kColumns) + "WHERE database_id = ? AND collection_id = ? ORDER BY seq");
  statement.bind(databaseId, collectionId);
  std::vector<StoredDocument> documents;
  while (statement.step()) documents.push_back(readDocument(statement));
  return documents;
}

std::optional<StoredDocument> DocumentStore::get(std::string_view databaseId, std::string_view collectionId,
                                                 std::string_view id) const {
  auto statement =
      db_.prepare(std::string(kColumns) + "WHERE database_id = ? AND collection_id = ? AND id = ?");
  statement.bind(databaseId, collectionId, id);
  if (!statement.step()) return std::nullopt;
  return readDocument(statement);
}

bool DocumentStore::insert(const StoredDocument& document) {
  // Looked up first so that a taken id comes back as false and not as a violation of the UNIQUE
  // constraint.
  if (get(document.databaseId, document.collectionId, document.id)) return false;
  db_.prepare(
         "INSERT INTO documents (database_id, collection_id, id, data, permissions, created_by, created_at, "
         "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
      .bind(document.databaseId, document.collectionId, document.id, toText(document.data),
            toText(document.permissions), document.createdBy, document.createdMs, document.updatedMs)
      .run();
  return true;
}

// Leaves created_by, created_at and seq alone, so the document keeps its creator and its place in
// listings. When no row has the id, nothing is changed or reported.
void DocumentStore::update(const StoredDocument& document) {
  db_.prepare(
         "UPDATE documents SET data = ?, permissions = ?, updated_at = ? WHERE database_id = ? AND "
         "collection_id = ? "
         "AND id = ?")
      .bind(toText(document.data), toText(document.permissions), document.updatedMs, document.databaseId,
            document.collectionId, document.id)
      .run();
}

bool DocumentStore::remove(std::string_view databaseId, std::string_view collectionId, std::string_view id) {
  // A DELETE that matches no row succeeds as well, so the lookup is what tells the caller whether
  // there was one.
  if (!get(databaseId, collectionId, id)) return false;
  db_.prepare("DELETE FROM documents WHERE database_id = ? AND collection_id = ? AND id = ?")
      .bind(databaseId, collectionId, id)
      .run();
  return true;
}

std::vector<std::string> DocumentStore::organisationsOf(std::string_view databaseId,
                                                        std::string_view userId) const {
  // Matches the user_id field of the membership, not its creator. The json_type test drops
  // missing, null and numeric ids. Grouping removes duplicates, ordered by the earliest
  // membership: a, b, a gives a, b.
  auto statement = db_.prepare(
      "SELECT json_extract(data, '$.organisation_id') FROM documents WHERE database_id = ? AND "
      "collection_id = 'user_organisations' AND json_extract(data, '$.user_id') = ? AND "
      "json_type(data, '$.organisation_id') = 'text' GROUP BY 1 ORDER BY MIN(seq)");
  statement.bind(databaseId, userId);
  std::vector<std::string> organisations;
  while (statement.step()) organisations.push_back(statement.text(0));
  return organisations;
}

}  // namespace tavrel::sandbox
