/*
 * Adds the human-check settings to the core fixture and prepares accounts, sessions and usage
 * records for the tests. Some helpers post straight to the sandbox and need no App; the others run
 * tasks of the current `app` on the fixture's loop. SetUp must come first, since it resets the
 * sandbox and creates that App.
 */
#include "tests/integration/entry_fixture.hpp"

#include <unistd.h>

namespace tavrel::test {

void EntryFixture::SetUp() {
  CoreFixture::SetUp();
  auto config = sandboxConfig();
  config.recaptchaSiteKey = "sandbox-site-key";
  config.recaptchaScriptUrl = sandbox->env("TAVREL_RECAPTCHA_SCRIPT_URL");
  config.desktopMarker = sandbox->env("TAVREL_DESKTOP_MARKER");
  // Replaces the App the base SetUp built from the plain configuration.
  app = std::make_unique<App>(io, std::move(config), credentials, clock);
  setUsage(nullptr);
}

void EntryFixture::TearDown() {
  // Cancelled page tasks unwind before the App goes.
  for (int i = 0; i < 5; ++i) settle();
}

void EntryFixture::waitFor(const std::function<bool()>& done) {
  // ASSERT_TRUE leaves only this function, so after a timeout the calling test carries on.
  ASSERT_TRUE(runUntil(io, done));
}

void EntryFixture::settle() {
  runReady(io);
}

std::string EntryFixture::newAccount() {
  static int count = 0;
  const auto email = "entry" + std::to_string(++count) + "-" + std::to_string(getpid()) + "@tavrel.test";
  const auto reply = sandbox->fetch(
      {"POST",
       "/v1/account",
       {{"X-Appwrite-Project", sandbox->env("TAVREL_APPWRITE_PROJECT")},
        {"Content-Type", "application/json"}},
       json{{"userId", "unique()"}, {"email", email}, {"password", kPassword}, {"name", "New"}}.dump()});
  EXPECT_EQ(reply.status, 201) << reply.body;
  return email;
}

void EntryFixture::signInAs(const std::string& email, const std::string& password) {
  run(app->account().createEmailPasswordSession(email, password));
  app->api().clearAuthCache();
  app->identity().clearIdentityCache();
}

void EntryFixture::signOut() {
  // An ApiError, as when there is no session to delete, is ignored so that both caches are still
  // emptied.
  try {
    run(app->account().deleteCurrentSession());
  } catch (const ApiError&) {
  }
  app->api().clearAuthCache();
  app->identity().clearIdentityCache();
}

std::string EntryFixture::humanCheckToken() {
  // The site key has to match the one SetUp configures.
  const auto reply = sandbox->fetch({"POST",
                                     "/recaptcha/token",
                                     {{"Content-Type", "application/json"}},
                                     json{{"sitekey", "sandbox-site-key"}}.dump()});
  EXPECT_EQ(reply.status, 200) << reply.body;
  return reply.json().value("token", "");
}

void EntryFixture::setUsage(const json& record) {
  const auto reply = sandbox->fetch(
      {"POST", "/__sandbox/usage", {{"Content-Type", "application/json"}}, json{{"record", record}}.dump()});
  EXPECT_EQ(reply.status, 200) << reply.body;
}

std::string EntryFixture::documentsPath(const std::string& collection) {
  // Tests also use this path to script answers and count requests.
  return "/v1/databases/" + sandbox->env("TAVREL_APPWRITE_DATABASE") + "/collections/" + collection +
         "/documents";
}

json EntryFixture::documentsOf(const std::string& collection) {
  return run(app->account().listDocuments(collection, {}))["documents"];
}

}  // namespace tavrel::test
