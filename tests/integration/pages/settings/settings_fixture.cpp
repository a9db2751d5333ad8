/*
 * Sets up what the settings page tests start from and drives the page through its intents. SetUp
 * creates the harness and gives the notification server a known configuration; a test then signs
 * in, calls open() and goes on with intent(), act() and the readers. signInWithWorkspace fills the
 * ids from which stored() builds its scope, so a test that signs in by itself has to set userId
 * first.
 */
#include "tests/integration/pages/settings/settings_fixture.hpp"

#include "core/services/setting_documents.hpp"
#include "core/services/unique_id.hpp"

namespace tavrel::test {

void SettingsFixture::SetUp() {
  EntryFixture::SetUp();
  harness = std::make_unique<PageHarness>(*app, false);
  // The sandbox is not tied to one fixture object, so the full set is sent to start each test from
  // the same configuration.
  configureChannels(
      {{"email", true},
       {"telegram", true},
       {"telegramBot", "@TavrelSandboxBot"},
       {"webhook", false},
       {"forgetDigests", true},
       {"chats", json::array({{{"id", 424242}, {"title", "Sandbox chat"}, {"username", "sandbox_user"}}})}});
}

void SettingsFixture::TearDown() {
  // The page works on the harness and the app, so it has to go before the base class takes its
  // part down.
  settings.reset();
  EntryFixture::TearDown();
}

std::string SettingsFixture::signInWithWorkspace(const std::string& name) {
  email = newAccount();
  signInAs(email);
  userId = run(app->identity().currentUserId());
  std::mt19937_64 random(std::random_device{}());
  organisationId = uniqueId(clock, random);
  run(app->account().createDocument(
      "organisations", organisationId,
      json{{"name", name}, {"email", email}, {"plan", "free"}, {"status", "active"}}));
  // The organisation alone does not link the user to it; this record does, with the owner role.
  run(app->account().createDocument("user_organisations", uniqueId(clock, random),
                                    json{{"user_id", userId},
                                         {"organisation_id", organisationId},
                                         {"email", email},
                                         {"organisation_name", name},
                                         {"role", "owner"}}));
  // The user id was read before the workspace existed, so a cached identity could still lack the
  // organisation.
  app->identity().clearIdentityCache();
  return organisationId;
}

void SettingsFixture::open() {
  // Destroys the old page before the new one is built; a plain assignment would let both live and
  // publish into one slice for a moment.
  settings.reset();
  settings = std::make_unique<SettingsPage>(*harness);
  EXPECT_EQ(page()["loading"], true);
  waitFor([&] { return page().is_object() && page()["loading"] == false; });
}

void SettingsFixture::intent(const std::string& name, const json& args) {
  settings->onIntent(name, args);
  settle();
}

void SettingsFixture::act(const std::string& name, const json& args, const json::json_pointer& busy) {
  // The mark is a flag, or the channel under test (null when none).
  const auto marked = [&] {
    const auto value = page().value(busy, json());
    return value != false && !value.is_null();
  };
  settings->onIntent(name, args);
  // Waits for the mark to appear first. Waiting only for its absence could succeed before the
  // action has begun. A missing path reads as null and counts as not marked.
  waitFor(marked);
  waitFor([&] { return !marked(); });
}

std::string SettingsFixture::statusText() const {
  const auto& status = page()["status"];
  return status.is_object() ? status["kind"].get<std::string>() + ": " + status["text"].get<std::string>()
                            : "";
}

json SettingsFixture::stored(const std::string& key, bool organisation) {
  SettingScope scope;
  if (organisation)
    scope.organisationId = organisationId;
  else
    scope.userId = userId;
  // This record belongs to the user within the workspace, so its scope needs both ids.
  if (key == "notification_preferences" && !organisationId.empty()) scope.organisationId = organisationId;
  return run(getSetting(app->api(), key, std::move(scope)));
}

void SettingsFixture::configureChannels(const json& configuration) {
  const auto reply = sandbox->fetch(
      {"POST", "/__sandbox/notifications", {{"Content-Type", "application/json"}}, configuration.dump()});
  EXPECT_EQ(reply.status, 200) << reply.body;
}

}  // namespace tavrel::test
