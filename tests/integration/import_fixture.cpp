/*
 * Gives the import tests a signed-in account with no integrations, and the tools to run and
 * inspect imports. Coroutines run on the shared loop while a manual clock stands still;
 * waitThrough alternates between the two, running the loop until the task sleeps and then moving
 * the clock. Other helpers talk to the sandbox server directly, to make it refuse writes, read its
 * request log or create accounts. SetUp has to sign in before it writes the empty configuration,
 * because the workspace comes from the session.
 */
#include "tests/integration/import_fixture.hpp"

#include <unistd.h>

#include "core/chat/files/file_reading.hpp"
#include "core/services/appwrite_query.hpp"
#include "core/services/integrations_config.hpp"

namespace tavrel::test {

void ImportFixture::SetUp() {
  CoreFixture::SetUp();
  signIn(*app);
  std::vector<IntegrationEntry> none;
  run(writeIntegrationsConfig(app->api(), workspaceOf(*app), std::move(none)));
}

void ImportFixture::TearDown() {
  // Cancelled tasks unwind before the App goes.
  for (int i = 0; i < 5; ++i) runReady(io);
}

WorkspaceRecord ImportFixture::workspaceOf(App& on) {
  auto workspace = run(on.identity().lookupWorkspace());
  EXPECT_TRUE(workspace) << "no one is signed in";
  // EXPECT does not stop the helper: without a session the caller goes on with an empty record, in
  // a test already marked as failed.
  return workspace.value_or(WorkspaceRecord{});
}

void ImportFixture::waitThrough(const bool& finished, const std::function<void(std::int64_t)>& onWait) {
  for (;;) {
    // `finished` is a reference that the task's completion flips while the loop runs, so it is
    // read again on each turn.
    ASSERT_TRUE(runUntil(io, [&] { return finished || clock.sleepers() > 0; })) << "the task hung";
    if (finished) return;
    const auto wait = clock.nextWakeIn();
    if (onWait) onWait(wait);
    // The wait was read before `onWait` ran, so a callback that moves the clock itself adds to the
    // total: 64999 ms there and 65000 here for a wait of 65000.
    clock.advance(std::chrono::milliseconds(wait));
  }
}

void ImportFixture::openCard(ImportChoiceCard& card, std::vector<StagedFile> files, ImportIntent intent) {
  // Taken before open, so a change reported during open counts too. The card's callback has to
  // increment cardChanges, or the wait below fails.
  const auto before = cardChanges;
  card.open(std::move(files), "", intent);
  ASSERT_TRUE(runUntil(io, [&] { return cardChanges > before; })) << "no profiles";
}

StagedFile ImportFixture::csvFile(const std::string& name, std::size_t rows) {
  std::string csv = "id,name\n";
  for (std::size_t row = 1; row <= rows; ++row)
    csv += std::to_string(row) + ",item " + std::to_string(row) + "\n";
  return stageFileReadNow(name, "text/csv", std::make_shared<const std::string>(std::move(csv)));
}

json ImportFixture::recordsOf(const std::string& integrationId) {
  // The limit has to exceed the largest import here, 300 rows and a summary, since Appwrite
  // returns 25 documents by default.
  std::vector<std::string> queries{appwrite_query::equal("integration_id", integrationId),
                                   appwrite_query::limit(1000)};
  return run(app->account().listDocuments("integration_data", std::move(queries)))["documents"];
}

void ImportFixture::rateLimitRecords(std::size_t after, std::size_t refused) {
  const auto reply = sandbox->fetch(
      {"POST",
       "/__sandbox/rate-limit",
       {{"Content-Type", "application/json"}},
       json{{"collection", "integration_data"}, {"after", after}, {"refused", refused}}.dump()});
  ASSERT_EQ(reply.status, 200) << reply.body;
}

std::vector<std::string> ImportFixture::requestLog() {
  const auto reply = sandbox->fetch({"GET", "/__sandbox/requests", {}, std::nullopt});
  std::vector<std::string> log;
  // Kept in a variable because the loop walks a part of it.
  const auto answer = reply.json();
  for (const auto& entry : answer["requests"])
    log.push_back(entry["method"].get<std::string>() + " " + entry["path"].get<std::string>());
  return log;
}

int ImportFixture::requestsTo(const std::string& method, const std::string& path) {
  const auto log = requestLog();
  return static_cast<int>(std::count(log.begin(), log.end(), method + " " + path));
}

std::string ImportFixture::documentsPath(const std::string& collection) {
  return "/v1/databases/" + sandbox->env("TAVREL_APPWRITE_DATABASE") + "/collections/" + collection +
         "/documents";
}

std::unique_ptr<App> ImportFixture::newAccountApp(CredentialStore& store, bool withWorkspace) {
  static int count = 0;
  // The counter separates accounts within one process, and the pid those of different processes.
  const auto email = "import" + std::to_string(++count) + "-" + std::to_string(getpid()) + "@tavrel.test";
  const std::string password = "an-import-password";
  const auto reply = sandbox->fetch(
      {"POST",
       "/v1/account",
       {{"X-Appwrite-Project", sandbox->env("TAVREL_APPWRITE_PROJECT")},
        {"Content-Type", "application/json"}},
       json{{"userId", "unique()"}, {"email", email}, {"password", password}, {"name", "Importer"}}.dump()});
  EXPECT_EQ(reply.status, 201) << reply.body;
  auto other = makeApp(store);
  run(other->account().createEmailPasswordSession(email, password));
  if (!withWorkspace) return other;
  const auto userId = run(other->account().getAccount())["$id"].get<std::string>();
  const auto organisation = run(other->account().createDocument(
      "organisations", "unique()", json{{"name", "Import Test"}, {"email", email}, {"plan", "free"}}));
  run(other->account().createDocument("user_organisations", "unique()",
                                      json{{"user_id", userId},
                                           {"organisation_id", organisation["$id"]},
                                           {"email", email},
                                           {"organisation_name", "Import Test"},
                                           {"role", "owner"}}));
  return other;
}

}  // namespace tavrel::test
