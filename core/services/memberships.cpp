/*
 * Finds a user's membership by asking for at most one matching document and handing it back whole.
 */
#include "core/services/memberships.hpp"

#include "core/services/appwrite_query.hpp"

namespace tavrel {

Task<std::optional<json>> firstMembership(AccountService& account, std::string userId) {
  std::vector<std::string> queries;
  queries.push_back(appwrite_query::equal("user_id", std::move(userId)));
  queries.push_back(appwrite_query::limit(1));
  auto list = co_await account.listDocuments("user_organisations", std::move(queries));
  const auto documents = list.find("documents");
  // Callers get a JSON object or nothing: an answer of any other shape counts as no membership.
  if (documents == list.end() || !documents->is_array() || documents->empty() ||
      !documents->front().is_object())
    co_return std::nullopt;
  co_return documents->front();
}

}  // namespace tavrel
