/*
 * Tests the account service, the identity service built on it and the routing of fetches, against
 * the sandbox server. Signing in stores a session fallback in the fixture's credentials, which
 * later calls and even a second app rely on. Request counts tell a cached answer from a fresh one;
 * they add up over a test, so the expected numbers depend on the order of the calls. Scripted
 * replies stand in for failing or older servers.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/services/appwrite_query.hpp"
#include "core/services/routed_fetch.hpp"
#include "tests/integration/core_fixture.hpp"

namespace tavrel::test {
namespace {

using AccountIdentityTest = CoreFixture;

// Covers both ends of a session. Before sign-in the error is made without a request; after
// sign-out the stored fallback is gone and the account call fails with 401 again.
TEST_F(AccountIdentityTest, SignInKeepsTheFallbackAndSignOutForgetsIt) {
  EXPECT_EQ(apiErrorOf([&] { run(app->account().getAccount()); }).code, "general_unauthorized_scope");
  EXPECT_EQ(sandbox->requestCount("/v1/account"), 0) << "no session stored: nothing to ask";
  signIn(*app);
  const auto stored = credentials.load(AccountService::kFallbackName);
  ASSERT_TRUE(stored);
  // The stored text has to name the session by project, as a_session_ followed by the project id.
  EXPECT_NE(stored->find("a_session_" + sandbox->env("TAVREL_APPWRITE_PROJECT")), std::string::npos);
  EXPECT_EQ(run(app->account().getAccount())["email"], sandbox->demoEmail());

  run(app->account().deleteCurrentSession());
  EXPECT_FALSE(credentials.load(AccountService::kFallbackName));
  EXPECT_EQ(apiErrorOf([&] { run(app->account().getAccount()); }).status, 401);
}

TEST_F(AccountIdentityTest, TheSessionSurvivesARestartOfTheApp) {
  signIn(*app);
  const auto userId = run(app->identity().currentUserId());
  // The first app is destroyed before the second is made, so the session can reach the new one
  // only through the stored credentials, not through memory.
  app.reset();
  auto restarted = makeApp(credentials);
  EXPECT_EQ(run(restarted->identity().currentUserId()), userId);
}

TEST_F(AccountIdentityTest, SigningInWorksWhateverFallbackIsStored) {
  signIn(*app);
  // A session still attached (the server refuses a second one) and a stale value both give way.
  EXPECT_NO_THROW(signIn(*app));
  // Overwrites the good fallback with a session the server never issued; signing in has to succeed
  // regardless and leave a usable session behind.
  credentials.save(AccountService::kFallbackName, "{\"a_session_x\":\"stale\"}");
  EXPECT_NO_THROW(signIn(*app));
  EXPECT_EQ(run(app->account().getAccount())["email"], sandbox->demoEmail());
}

TEST_F(AccountIdentityTest, WrongPasswordIsTheServersError) {
  auto error = apiErrorOf(
      [&] { run(app->account().createEmailPasswordSession(sandbox->demoEmail(), "wrong-password")); });
  EXPECT_EQ(error.status, 401);
  // The error's code is the text the server sends as its type, not the numeric status, which is
  // kept separately.
  EXPECT_EQ(error.code, "user_invalid_credentials");
  EXPECT_EQ(error.message, "Invalid credentials. Please check the email and password.");
}

TEST_F(AccountIdentityTest, OlderServersGiveTokensOnTheSingularPath) {
  signIn(*app);
  // The one scripted reply is the answer of a server that doesn't know the plural path. The
  // service takes it as a reason to ask on the singular path within the same call, so the caller
  // still gets a token.
  sandbox->script("/v1/account/jwts", "POST",
                  json::array({{{"status", 404},
                                {"body",
                                 {{"message", "Route not found."},
                                  {"code", 404},
                                  {"type", "general_route_not_found"},
                                  {"version", "1.5.7"}}}}}));
  EXPECT_FALSE(run(app->account().createJwt()).empty());
  EXPECT_EQ(sandbox->requestCount("/v1/account/jwt"), 1);
  // The server stays what it is: later tokens are asked for on the singular path at once.
  EXPECT_FALSE(run(app->account().createJwt()).empty());
  // Still one request on the plural path: the choice is remembered after the first refusal instead
  // of being tried again for each token.
  EXPECT_EQ(sandbox->requestCount("/v1/account/jwts"), 1);
  EXPECT_EQ(sandbox->requestCount("/v1/account/jwt"), 2);
}

TEST_F(AccountIdentityTest, DocumentServiceErrorsKeepMessageAndType) {
  signIn(*app);
  const auto path =
      "/v1/databases/" + sandbox->env("TAVREL_APPWRITE_DATABASE") + "/collections/integration_data/documents";
  sandbox->script(
      path, "POST",
      json::array({{{"status", 429},
                    {"body",
                     {{"message",
                       "Rate limit for the current endpoint has been exceeded. Please try again after some "
                       "time."},
                      {"code", 429},
                      {"type", "general_rate_limit_exceeded"},
                      {"version", "1.5.7"}}}}}));
  auto error = apiErrorOf([&] {
    run(app->account().createDocument("integration_data", "abc", json{{"x", 1}}));
  });
  EXPECT_EQ(error.status, 429);
  // The body carries 429 as its code and a text as its type; the text has to end up in the error's
  // code, so callers can tell refusals with the same status apart.
  EXPECT_EQ(error.code, "general_rate_limit_exceeded");
  EXPECT_NE(error.message.find("Rate limit"), std::string::npos);
}

TEST_F(AccountIdentityTest, DocumentsAreCreatedListedReadAndUpdated) {
  signIn(*app);
  auto& account = app->account();
  const auto userId = run(app->identity().currentUserId());
  // The process id in the document ids keeps them from colliding with those of another test
  // process.
  const auto suffix = std::to_string(getpid());
  for (const char* name : {"first", "second"})
    run(account.createDocument("llm_user_settings", std::string("note-") + name + suffix,
                               json{{"userId", userId}, {"name", name}}));
  // With the newest first and a limit of one, only the document created last may come back, which
  // shows that the filter, the order and the limit all reach the server.
  std::vector<std::string> queries{appwrite_query::equal("userId", userId),
                                   appwrite_query::orderDesc("$createdAt"), appwrite_query::limit(1)};
  auto list = run(account.listDocuments("llm_user_settings", queries));
  ASSERT_EQ(list["documents"].size(), 1u);
  EXPECT_EQ(list["documents"][0]["name"], "second");
  run(account.updateDocument("llm_user_settings", "note-first" + suffix, json{{"name", "renamed"}}));
  auto document = run(account.getDocument("llm_user_settings", "note-first" + suffix));
  EXPECT_EQ(document["name"], "renamed");
  // The update sent only the name, so the other fields must have survived it.
  EXPECT_EQ(document["userId"], userId);
  EXPECT_EQ(document["$id"], "note-first" + suffix);
}

TEST_F(AccountIdentityTest, IdentityIsCachedForTenMinutes) {
  signIn(*app);
  auto& identity = app->identity();
  auto first = run(identity.currentIdentity());
  EXPECT_FALSE(first.userId.empty());
  ASSERT_TRUE(first.organisationId);
  // The second call adds no request, so the counts below stay at one for the account and one for
  // the memberships.
  run(identity.currentIdentity());
  const auto memberships = "/v1/databases/" + sandbox->env("TAVREL_APPWRITE_DATABASE") +
                           "/collections/user_organisations/documents";
  EXPECT_EQ(sandbox->requestCount("/v1/account"), 1);
  EXPECT_EQ(sandbox->requestCount(memberships), 1);
  // Exactly ten minutes later the entry already counts as expired, so the next lookup asks for
  // both the account and the membership again.
  clock.advance(std::chrono::milliseconds(600000));
  EXPECT_EQ(run(identity.organisationIdOf()), first.organisationId);
  EXPECT_EQ(sandbox->requestCount("/v1/account"), 2);
  EXPECT_EQ(sandbox->requestCount(memberships), 2);

  // Another user's organisation is asked for each time and leaves the cache alone.
  EXPECT_FALSE(run(identity.organisationIdOf(std::string("someone-else"))));
  EXPECT_FALSE(run(identity.organisationIdOf(std::string("someone-else"))));
  // Two requests from before and two for the other user, whose missing organisation isn't
  // remembered.
  EXPECT_EQ(sandbox->requestCount(memberships), 4);
  EXPECT_EQ(run(identity.organisationIdOf(first.userId)), first.organisationId);
  // Lookups that name a user, even the signed-in one, don't need the account again.
  EXPECT_EQ(sandbox->requestCount("/v1/account"), 2);
}

TEST_F(AccountIdentityTest, WithoutASessionNothingIsCached) {
  // Asks twice, so that an answer kept from the first guest call would also be seen by the second.
  for (int i = 0; i < 2; ++i) {
    auto identity = run(app->identity().currentIdentity());
    EXPECT_TRUE(identity.userId.empty());
    EXPECT_FALSE(identity.organisationId);
  }
  // Without a session these two give no value instead of throwing.
  EXPECT_FALSE(run(app->identity().lookupWorkspace()));
  EXPECT_FALSE(run(app->identity().loadKnowledgeBaseRecord()));
  signIn(*app);
  EXPECT_FALSE(run(app->identity().currentIdentity()).userId.empty()) << "a guest must not have been cached";
}

// A failed read and a missing membership both leave the organisation empty, so the difference has
// to show elsewhere: the failed one must not enter the cache, and the workspace record has to
// carry the error.
TEST_F(AccountIdentityTest, AFailedMembershipReadIsNotRememberedAsNoOrganisation) {
  signIn(*app);
  const auto memberships = "/v1/databases/" + sandbox->env("TAVREL_APPWRITE_DATABASE") +
                           "/collections/user_organisations/documents";
  const auto failing = json::array({{{"status", 500}, {"bodyText", "down"}}});
  sandbox->script(memberships, "GET", failing);
  auto identity = run(app->identity().currentIdentity());
  EXPECT_FALSE(identity.userId.empty());
  EXPECT_FALSE(identity.organisationId);
  // The next call asks again and finds the membership.
  EXPECT_TRUE(run(app->identity().currentIdentity()).organisationId);
  // One request for the failure and one for the repeat that found the membership.
  EXPECT_EQ(sandbox->requestCount(memberships), 2);

  // The workspace record tells a failed read from an absent membership.
  sandbox->script(memberships, "GET", failing);
  const auto workspace = run(app->identity().lookupWorkspace());
  ASSERT_TRUE(workspace);
  // The record is still returned after the failed read, with an empty organisation id and the
  // error beside it; the next lookup succeeds and has no error.
  EXPECT_EQ(workspace->organisationId, "");
  ASSERT_TRUE(workspace->membershipError);
  EXPECT_EQ(workspace->membershipError->status, 500);
  EXPECT_FALSE(run(app->identity().lookupWorkspace())->membershipError);
}

TEST_F(AccountIdentityTest, WorkspaceAndKnowledgeBaseRecords) {
  signIn(*app);
  auto workspace = run(app->identity().lookupWorkspace());
  ASSERT_TRUE(workspace);
  EXPECT_EQ(workspace->email, sandbox->demoEmail());
  EXPECT_FALSE(workspace->organisationId.empty());

  // The demo seed's knowledge dataset.
  auto record = run(app->identity().loadKnowledgeBaseRecord());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->userId, workspace->userId);
  EXPECT_TRUE(record->datasetId.value_or("").starts_with("kb-"));
  EXPECT_EQ(record->name, "Demo knowledge base");

  const auto settings = "/v1/databases/" + sandbox->env("TAVREL_APPWRITE_DATABASE") +
                        "/collections/llm_user_settings/documents";
  // Builds a single scripted reply in the shape of a document list, so each use answers just one
  // read of the settings.
  const auto listOf = [](json documents) {
    return json::array(
        {{{"status", 200}, {"body", {{"total", documents.size()}, {"documents", documents}}}}});
  };
  sandbox->script(settings, "GET", listOf(json::array()));
  // No settings document still gives a record with the user id, only without a dataset. That
  // differs from having no session, where there is no record at all.
  record = run(app->identity().loadKnowledgeBaseRecord());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->userId, workspace->userId);
  EXPECT_FALSE(record->datasetId);

  // The other spellings of the fields.
  sandbox->script(settings, "GET",
                  listOf(json::array({{{"userId", workspace->userId},
                                       {"dataset_id", "ds1"},
                                       {"api_key", "k"},
                                       {"name", "Main"},
                                       {"max_documents", 40}}})));
  record = run(app->identity().loadKnowledgeBaseRecord());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->datasetId, "ds1");
  EXPECT_EQ(record->apiKey, "k");
  EXPECT_EQ(record->name, "Main");
  // The limit is compared as JSON because the record keeps the value as it came.
  EXPECT_EQ(record->maxDocuments, json(40));
}

// Stands for the web view's own fetch: records what reaches it.
class RecordingViewFetch final : public HttpTransport {
 public:
  Task<HttpResponse> send(HttpRequest request) override {
    urls.push_back(request.url);
    co_return HttpResponse{.status = 204, .statusText = "No Content", .url = request.url};
  }
  std::vector<std::string> urls;
};

// The view's fetch would carry the same credential and body to the refused host.
TEST_F(AccountIdentityTest, AddressesOffTheAllowlistAreRefusedWithoutTheViewsFetch) {
  RecordingViewFetch view;
  // The fetch is given both ways out, the core's transport and the view's, so a wrong choice of
  // route would leave the address in the recorder.
  RoutedFetch routed(&app->coreHttp(), view, clock);
  HttpRequest request{.method = "POST",
                      .url = "https://elsewhere.test/data",
                      .headers = {{"X-Appwrite-JWT", "token"}},
                      .body = requestBody(R"({"q":1})"),
                      .credentials = "include"};
  try {
    run(routed.fetch(request));
    // Reached only when the fetch returned without throwing.
    ADD_FAILURE() << "an address off the allowlist was sent";
  } catch (const HttpError& e) {
    // The kind matters: an attempt to connect to this host could fail too, and only Refused shows
    // that the address was turned down by rule.
    EXPECT_EQ(e.kind(), HttpError::Kind::Refused);
  }
  EXPECT_TRUE(view.urls.empty());
}

}  // namespace
}  // namespace tavrel::test
