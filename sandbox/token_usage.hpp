#pragma once
// The AI tokens each organisation's agent answers have used, kept in the sandbox's database so
// that they survive a restart and the usage endpoint can report them.
#include <cstdint>
#include <string>

#include "sandbox/sqlite_database.hpp"

namespace tavrel::sandbox {

class TokenUsage {
 public:
  explicit TokenUsage(SqliteDatabase& db);

  void add(const std::string& organisationId, std::int64_t tokens);
  std::int64_t tokensUsed(const std::string& organisationId) const;

 private:
  SqliteDatabase& db_;
};

}  // namespace tavrel::sandbox
