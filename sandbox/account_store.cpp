/*
 * Keeps user accounts and their sessions in two SQLite tables and applies the input rules before
 * anything is written. An address is put in lower case both when an account is created and when
 * one is looked up by e-mail, so the two sides have to stay alike. A session secret is handed out
 * once by createSession and stored as a digest; later lookups hash the presented secret again and
 * compare digests. Session reads join the user row and filter on expiry, so an expired session
 * reads as absent even while its row exists.
 */
#include "sandbox/account_store.hpp"

#include <algorithm>

#include "sandbox/appwrite_error.hpp"
#include "sandbox/appwrite_ids.hpp"
#include "sandbox/secrets.hpp"
#include "sandbox/session_value.hpp"

namespace tavrel::sandbox {
namespace {

// 365 days come to 31,536,000,000 ms, which does not fit in 32 bits; the ll suffix makes the whole
// product 64-bit.
constexpr std::int64_t kSessionLifetimeMs = 365ll * 24 * 3600 * 1000;
constexpr std::size_t kMaxNameLength = 128;

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string lowerCase(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx). "é" is C3 A9: the first byte
// counts and the second does not, giving 1.
std::size_t characterCount(std::string_view utf8) {
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](unsigned char c) { return (c & 0xc0) != 0x80; }));
}

void checkName(std::string_view name) {
  if (characterCount(name) > kMaxNameLength)
    throw invalidArgument("Invalid `name` param: Value must be a valid string and at most 128 chars");
}

}  // namespace

void checkCredentialParams(std::string_view email, std::string_view password) {
  if (!isValidEmail(email))
    throw invalidArgument("Invalid `email` param: Value must be a valid email address");
  if (password.size() < 8 || password.size() > 256)
    throw invalidArgument("Invalid `password` param: Password must be between 8 and 256 characters long.");
}

bool isValidEmail(std::string_view email) {
  const auto at = email.find('@');
  if (at == std::string_view::npos || at == 0 || email.size() > 255 ||
      email.find('@', at + 1) != std::string_view::npos)
    return false;
  const auto domain = email.substr(at + 1);
  const auto dot = domain.find('.');
  // The test for a missing dot comes first, so back() is not reached on the empty domain of "a@".
  if (dot == std::string_view::npos || dot == 0 || domain.back() == '.') return false;
  return std::none_of(email.begin(), email.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; });
}

// IF NOT EXISTS lets the constructor run against a database that already holds the tables. The
// UNIQUE on secret_hash also gives session lookups an index.
AccountStore::AccountStore(SqliteDatabase& db, const Clock& clock) : db_(db), clock_(clock) {
  db_.exec(
      "CREATE TABLE IF NOT EXISTS users (id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE, name TEXT NOT "
      "NULL, "
      "password_hash TEXT NOT NULL, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL, "
      "password_updated_at INTEGER NOT NULL, accessed_at INTEGER NOT NULL);"
      "CREATE TABLE IF NOT EXISTS sessions (id TEXT PRIMARY KEY, user_id TEXT NOT NULL, "
      "secret_hash TEXT NOT NULL UNIQUE, created_at INTEGER NOT NULL, expire_at INTEGER NOT NULL);"
      "CREATE INDEX IF NOT EXISTS sessions_by_user ON sessions (user_id);");
}

UserRecord AccountStore::create(std::string_view userId, std::string_view email, std::string_view password,
                                std::string_view name) {
  // The id, the credentials and the name are checked before the transaction opens, so invalid
  // input throws without touching the tables.
  const auto id = resolveId(userId, "userId", clock_);
  checkCredentialParams(email, password);
  checkName(name);
  const auto address = lowerCase(email);
  const auto now = clock_.nowMs();
  // The lookup and the insert share one transaction. The lookup turns a clash into the 409 error
  // instead of a constraint failure from the insert.
  return db_.transaction([&] {
    auto taken = db_.prepare("SELECT 1 FROM users WHERE id = ? OR email = ?");
    taken.bind(id, address);
    if (taken.step())
      throw AppwriteError(409, "user_already_exists",
                          "A user with the same id, email, or phone already exists in this project.");
    db_.prepare(
           "INSERT INTO users (id, email, name, password_hash, created_at, updated_at, password_updated_at, "
           "accessed_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(id, address, name, hashPassword(password), now, now, now, now)
        .run();
    return UserRecord{id, address, std::string(name), now, now, now, now};
  });
}

// Takes a statement already bound and steps it once. Columns are read by position, so each SELECT
// passed here must list id, email, name, created, updated, password updated and accessed in that
// order.
std::optional<UserRecord> AccountStore::readUser(SqliteStatement& statement) {
  if (!statement.step()) return std::nullopt;
  return UserRecord{statement.text(0),    statement.text(1),    statement.text(2),   statement.integer(3),
                    statement.integer(4), statement.integer(5), statement.integer(6)};
}

std::optional<UserRecord> AccountStore::user(std::string_view id) {
  auto statement = db_.prepare(
      "SELECT id, email, name, created_at, updated_at, password_updated_at, accessed_at FROM users WHERE id "
      "= ?");
  statement.bind(id);
  return readUser(statement);
}

std::optional<UserRecord> AccountStore::userByEmail(std::string_view email) {
  auto statement = db_.prepare(
      "SELECT id, email, name, created_at, updated_at, password_updated_at, accessed_at FROM users WHERE "
      "email = ?");
  statement.bind(lowerCase(email));
  return readUser(statement);
}

// An unknown address and a wrong password both give nullopt, so the caller can't tell which it
// was. The full record comes from a second query, which keeps the hash out of UserRecord.
std::optional<UserRecord> AccountStore::verifyCredentials(std::string_view email, std::string_view password) {
  auto statement = db_.prepare("SELECT id, password_hash FROM users WHERE email = ?");
  statement.bind(lowerCase(email));
  if (!statement.step() || !verifyPassword(password, statement.text(1))) return std::nullopt;
  return user(statement.text(0));
}

// Hashes whatever it is given; the length rule in checkCredentialParams must be applied before the
// call. An unknown id matches no row and returns normally, and existing sessions stay in place.
void AccountStore::setPassword(std::string_view userId, std::string_view password) {
  const auto now = clock_.nowMs();
  db_.prepare("UPDATE users SET password_hash = ?, password_updated_at = ?, updated_at = ? WHERE id = ?")
      .bind(hashPassword(password), now, now, userId)
      .run();
}

UserRecord AccountStore::rename(std::string_view userId, std::string_view name) {
  checkName(name);
  db_.prepare("UPDATE users SET name = ?, updated_at = ? WHERE id = ?")
      .bind(name, clock_.nowMs(), userId)
      .run();
  // The update says nothing about a missing user, so reading the row back is what detects one.
  auto renamed = user(userId);
  if (!renamed) throw userUnauthorized();
  return *renamed;
}

AccountStore::NewSession AccountStore::createSession(const UserRecord& user) {
  // One clock reading serves the creation time, the expiry and the user's accessed_at, so the
  // three agree.
  const auto now = clock_.nowMs();
  NewSession created{SessionRecord{uniqueId(clock_), user.id, user.email, now, now + kSessionLifetimeMs},
                     newSessionSecret(user.id)};
  db_.prepare("INSERT INTO sessions (id, user_id, secret_hash, created_at, expire_at) VALUES (?, ?, ?, ?, ?)")
      .bind(created.session.id, user.id, sha256Hex(created.secret), now, created.session.expireMs)
      .run();
  db_.prepare("UPDATE users SET accessed_at = ? WHERE id = ?").bind(now, user.id).run();
  return created;
}

// Reads by position like readUser; column 2 is the e-mail taken from the joined user row, not from
// the sessions table.
std::optional<SessionRecord> AccountStore::readSession(SqliteStatement& statement) {
  if (!statement.step()) return std::nullopt;
  return SessionRecord{statement.text(0), statement.text(1), statement.text(2), statement.integer(3),
                       statement.integer(4)};
}

// The secret must go through the same sha256Hex as in createSession to match. Expiry is strict: a
// session whose expire_at equals the current time is already gone.
std::optional<SessionRecord> AccountStore::sessionBySecret(std::string_view userId, std::string_view secret) {
  auto statement = db_.prepare(
      "SELECT s.id, s.user_id, u.email, s.created_at, s.expire_at FROM sessions s JOIN users u ON u.id = "
      "s.user_id "
      "WHERE s.user_id = ? AND s.secret_hash = ? AND s.expire_at > ?");
  statement.bind(userId, sha256Hex(secret), clock_.nowMs());
  return readSession(statement);
}

std::optional<SessionRecord> AccountStore::session(std::string_view sessionId) {
  auto statement = db_.prepare(
      "SELECT s.id, s.user_id, u.email, s.created_at, s.expire_at FROM sessions s JOIN users u ON u.id = "
      "s.user_id "
      "WHERE s.id = ? AND s.expire_at > ?");
  statement.bind(sessionId, clock_.nowMs());
  return readSession(statement);
}

// session() looks up by id alone, so ownership is compared here. An unknown id, an expired session
// and another user's session all return false.
bool AccountStore::deleteSession(std::string_view userId, std::string_view sessionId) {
  const auto found = session(sessionId);
  if (!found || found->userId != userId) return false;
  db_.prepare("DELETE FROM sessions WHERE id = ? AND user_id = ?").bind(sessionId, userId).run();
  return true;
}

void AccountStore::deleteSessions(std::string_view userId) {
  db_.prepare("DELETE FROM sessions WHERE user_id = ?").bind(userId).run();
}

}  // namespace tavrel::sandbox
