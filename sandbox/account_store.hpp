#pragma once
// Appwrite accounts and their e-mail sessions. Passwords are kept as salted hashes and session
// secrets as digests, so the database never holds a usable credential.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/platform/clock.hpp"
#include "sandbox/sqlite_database.hpp"

namespace tavrel::sandbox {

struct UserRecord {
  std::string id;
  std::string email;
  std::string name;
  std::int64_t createdMs = 0;
  std::int64_t updatedMs = 0;
  std::int64_t passwordUpdateMs = 0;
  std::int64_t accessedMs = 0;
};

struct SessionRecord {
  std::string id;
  std::string userId;
  std::string email;  // the provider uid of an e-mail session
  std::int64_t createdMs = 0;
  std::int64_t expireMs = 0;
};

// The form of address an account's e-mail must have.
bool isValidEmail(std::string_view email);
// Throws AppwriteError 400 general_argument_invalid for a malformed e-mail or a password of
// fewer than 8 or more than 256 characters, as Appwrite checks both before anything else.
void checkCredentialParams(std::string_view email, std::string_view password);

class AccountStore {
 public:
  AccountStore(SqliteDatabase& db, const Clock& clock);

  // Creates an account as POST /v1/account does. `userId` is "unique()" or a valid id; the
  // e-mail is kept in lower case. Throws AppwriteError: 400 for invalid input, 409
  // user_already_exists for a taken id or e-mail.
  UserRecord create(std::string_view userId, std::string_view email, std::string_view password,
                    std::string_view name);
  std::optional<UserRecord> user(std::string_view id);
  std::optional<UserRecord> userByEmail(std::string_view email);
  // The account when the e-mail and password match one.
  std::optional<UserRecord> verifyCredentials(std::string_view email, std::string_view password);
  void setPassword(std::string_view userId, std::string_view password);
  // Throws AppwriteError 400 for a name over 128 characters.
  UserRecord rename(std::string_view userId, std::string_view name);

  struct NewSession {
    SessionRecord session;
    std::string secret;  // given to the client once, never stored
  };
  NewSession createSession(const UserRecord& user);
  // The unexpired session of `userId` whose secret this is.
  std::optional<SessionRecord> sessionBySecret(std::string_view userId, std::string_view secret);
  std::optional<SessionRecord> session(std::string_view sessionId);
  bool deleteSession(std::string_view userId, std::string_view sessionId);
  void deleteSessions(std::string_view userId);

 private:
  static std::optional<UserRecord> readUser(SqliteStatement& statement);
  static std::optional<SessionRecord> readSession(SqliteStatement& statement);

  SqliteDatabase& db_;
  const Clock& clock_;
};

}  // namespace tavrel::sandbox
