/*
 * Answers who is signed in and what belongs to that user, by reading the account first and then
 * one document found by its user id. currentIdentity is the cached path: currentUserId takes its
 * answer from there, and organisationIdOf starts there. lookupWorkspace and
 * loadKnowledgeBaseRecord read the account anew on each call. The state shared between calls is
 * cached_ and clears_, and both may change while a lookup is suspended. The public operations turn
 * an ApiError into an empty or partial answer; other exceptions pass through.
 */
#include "core/services/identity_lookup.hpp"

#include <boost/asio/this_coro.hpp>

#include "core/platform/log.hpp"
#include "core/services/appwrite_query.hpp"

namespace tavrel {
namespace {

constexpr std::string_view kMemberships = "user_organisations";
constexpr std::string_view kKnowledgeSettings = "llm_user_settings";

// The first name that is present and not null decides, even when its value is no string:
// {"datasetId": 5, "dataset_id": "a"} gives nothing, not "a".
std::optional<std::string> firstString(const json& document, std::initializer_list<std::string_view> names) {
  const json* value = firstPresent(document, names);
  if (value && value->is_string()) return value->get<std::string>();
  return std::nullopt;
}

}  // namespace

void logFailedLookup(std::string_view what, const ApiError& error) {
  log::warn(std::string(what) + " failed: status " + std::to_string(error.status) + " " +
            error.code.value_or("without a type"));
}

Task<std::optional<std::string>> IdentityLookup::membershipOf(std::string userId) {
  std::vector<std::string> queries;
  queries.push_back(appwrite_query::equal("user_id", userId));
  queries.push_back(appwrite_query::limit(1));
  auto list = co_await account_.listDocuments(std::string(kMemberships), std::move(queries));
  // A missing "documents" reads as null here, and empty() holds for null as well as for [], so
  // both mean no membership.
  const auto& documents = list["documents"];
  if (documents.empty()) co_return std::nullopt;
  auto organisation = stringField(documents.front(), "organisation_id");
  // An empty id counts as absent, so callers need to test only the optional.
  if (!organisation || organisation->empty()) co_return std::nullopt;
  co_return organisation;
}

// Overlapping calls do not share a lookup: each asks for itself, and the last one to finish with a
// known membership sets the cache.
Task<Identity> IdentityLookup::currentIdentity() {
  // With obtainedAtMs = 1000 the record is served up to 600999; at 601000 the service is asked
  // again.
  if (cached_ && clock_.steadyMs() - cached_->obtainedAtMs < kIdentityLifetimeMs) co_return *cached_;
  // Taken before the first suspension, so that a clear during either request shows up in the
  // comparison at the end.
  const auto clears = clears_;
  std::string userId;
  try {
    auto account = co_await account_.getAccount();
    userId = stringField(account, "$id").value_or("");
  } catch (const ApiError&) {
  }
  // A failed account read and an account without an id both end here, and neither is cached.
  if (userId.empty()) co_return Identity{};
  std::optional<std::string> organisation;
  bool known = true;
  try {
    organisation = co_await membershipOf(userId);
  } catch (const ApiError& e) {
    logFailedLookup("membership lookup", e);
    // The user id is still returned, without an organisation, but the answer is not kept.
    known = false;
  }
  // A lookup cut short by cancellation says nothing about the membership: keep no record.
  auto state = co_await asio::this_coro::cancellation_state;
  if (state.cancelled() != asio::cancellation_type::none)
    throw boost::system::system_error(asio::error::operation_aborted);
  // The lifetime starts when the lookup ends, not when it began.
  Identity identity{userId, std::move(organisation), clock_.steadyMs()};
  // Signed out meanwhile: what the lookup found belongs to the session that ended.
  if (clears != clears_) co_return Identity{};
  // A user who has no organisation is cached too; only a failed membership read is not.
  if (known) cached_ = identity;
  co_return identity;
}

Task<std::string> IdentityLookup::currentUserId() {
  co_return (co_await currentIdentity()).userId;
}

Task<std::optional<std::string>> IdentityLookup::organisationIdOf(std::optional<std::string> userId) {
  auto identity = co_await currentIdentity();
  // No id, an empty id or the signed-in user's own id takes the cached answer. Another user's
  // membership is read from the service on each call and never stored.
  if (!userId || userId->empty() || *userId == identity.userId) co_return identity.organisationId;
  try {
    co_return co_await membershipOf(*userId);
  } catch (const ApiError& e) {
    logFailedLookup("membership lookup", e);
  }
  co_return std::nullopt;
}

Task<std::optional<WorkspaceRecord>> IdentityLookup::lookupWorkspace() {
  json account;
  try {
    account = co_await account_.getAccount();
  } catch (const ApiError&) {
    co_return std::nullopt;
  }
  auto userId = stringField(account, "$id").value_or("");
  if (userId.empty()) co_return std::nullopt;
  WorkspaceRecord workspace{userId, stringField(account, "email").value_or(""), ""};
  try {
    workspace.organisationId = (co_await membershipOf(userId)).value_or("");
  } catch (const ApiError& e) {
    logFailedLookup("membership lookup", e);
    // Kept so that the caller can tell an organisation that could not be read from a user who has
    // none; both leave organisationId empty.
    workspace.membershipError = e;
  }
  co_return workspace;
}

Task<std::optional<KnowledgeBaseRecord>> IdentityLookup::loadKnowledgeBaseRecord() {
  try {
    auto account = co_await account_.getAccount();
    auto userId = stringField(account, "$id").value_or("");
    std::vector<std::string> queries;
    queries.push_back(appwrite_query::equal("userId", userId));
    queries.push_back(appwrite_query::limit(1));
    auto list = co_await account_.listDocuments(std::string(kKnowledgeSettings), std::move(queries));
    // A user without a settings document gets a record holding just the user id, whereas a failed
    // lookup gives nothing at all.
    KnowledgeBaseRecord record{.userId = userId};
    const auto& documents = list["documents"];
    if (documents.empty()) co_return record;
    const auto& document = documents.front();
    record.datasetId = firstString(document, {"datasetId", "dataset_id"});
    record.apiKey = firstString(document, {"apiKey", "api_key", "difyApiKey"});
    record.name = firstString(document, {"name"});
    // Kept as the JSON value that was stored, with no check of its type; whoever uses it must test
    // for a number.
    if (const json* max = firstPresent(document, {"maxDocuments", "max_documents"}))
      record.maxDocuments = *max;
    co_return record;
  } catch (const ApiError& e) {
    // Without a session there is no record to read; anything else is worth knowing about.
    if (e.status != 401) logFailedLookup("knowledge settings lookup", e);
  }
  co_return std::nullopt;
}

}  // namespace tavrel
