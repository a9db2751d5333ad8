/*
 * Keeps a running total of tokens per organisation in a SQLite table that the constructor creates
 * if needed.
 */
#include "sandbox/token_usage.hpp"

namespace tavrel::sandbox {

TokenUsage::TokenUsage(SqliteDatabase& db) : db_(db) {
  db_.exec(
      "CREATE TABLE IF NOT EXISTS ai_token_usage (organisation_id TEXT PRIMARY KEY NOT NULL, "
      "tokens_used INTEGER NOT NULL)");
}

// One statement inserts or adds, so no separate read is needed: a stored 120 and an added 30 give
// 150, `excluded` being the row that was to be inserted.
void TokenUsage::add(const std::string& organisationId, std::int64_t tokens) {
  db_.prepare(
         "INSERT INTO ai_token_usage (organisation_id, tokens_used) VALUES (?, ?) ON CONFLICT "
         "(organisation_id) DO UPDATE SET tokens_used = tokens_used + excluded.tokens_used")
      .bind(organisationId, tokens)
      .run();
}

std::int64_t TokenUsage::tokensUsed(const std::string& organisationId) const {
  auto statement = db_.prepare("SELECT tokens_used FROM ai_token_usage WHERE organisation_id = ?");
  statement.bind(organisationId);
  return statement.step() ? statement.integer(0) : 0;
}

}  // namespace tavrel::sandbox
