/*
 * Exercises the secure integration form against an app whose services are played by a scriptable
 * sandbox. A test builds a PageHarness, puts a form on it, calls start with an interaction and
 * then usually save with typed values. On success save gives back the integration's name;
 * otherwise it gives nullopt, and while the form still exists its view state holds the reason
 * under error. What was stored is read back through the settings service, not through the form,
 * and the sandbox's request counts show which calls went out. Scripted answers must be queued
 * before the save that should meet them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "core/chat/interaction/secure_integration_form.hpp"
#include "core/services/setting_documents.hpp"
#include "tests/integration/core_fixture.hpp"
#include "tests/integration/page_harness.hpp"

namespace tavrel::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Its helpers go around the form when they seed or read the stored list, so a mistake in the
// form's own reading or writing cannot hide itself in a test.
class SecureIntegrationTest : public CoreFixture {
 protected:
  // The order matters: the base set-up must run before app is used, and both ids belong to the
  // signed-in user, so they can only be looked up after the sign-in. A user without an
  // organisation leaves organisationId empty instead of failing the set-up.
  void SetUp() override {
    CoreFixture::SetUp();
    signIn(*app);
    userId = run(app->identity().currentUserId());
    organisationId = run(app->identity().organisationIdOf(userId)).value_or("");
  }

  // The user's integrations_config document as the service keeps it.
  json storedDocument() {
    // One document is enough here, hence the limit of 1. When the user has none, the helper
    // returns a null json, which storedList passes on as a null pointer.
    SettingsFilter filter{.userId = userId, .settingKey = "integrations_config", .limit = 1};
    auto documents = run(settingsList(app->api(), std::move(filter), true));
    return documents.empty() ? json() : documents[0];
  }
  json storedList() {
    const auto document = storedDocument();
    return parseSettingValue(document.is_null() ? nullptr : &document, json());
  }
  // These writes count as requests to /api/settings too, so a test that expects a count of 0 has
  // to reset the sandbox after seeding.
  void store(json value) {
    SettingScope scope{.userId = userId, .organisationId = organisationId};
    run(settingsUpsert(app->api(), std::move(scope), "integrations_config", std::move(value)));
  }
  // Runs the save's coroutine to its end, so the view state and the stored list read on the next
  // lines are final.
  std::optional<std::string> save(SecureIntegrationForm& form, json values) {
    return run(form.save(std::move(values)));
  }

  std::string userId, organisationId;
};

// An entry with far fewer keys than the form writes. Comparing it whole after a save shows that
// older entries are carried over as they were, without missing keys being filled in.
const json kOld = json::array({{{"id", "old-1"}, {"name", "Old ERP"}, {"endpoints", json::array()}}});

// The agent's request, with a recognisable "agent-" value in each credential so that a text search
// can find one that slips through. Its grant type is password while typedValues picks
// client_credentials, so a saved entry shows which of the two won.
const json kInteraction{{"kind", "integration_setup"},
                        {"question", "Let's connect your ERP."},
                        {"integration",
                         {{"name", "Sales API"},
                          {"type", "sap"},
                          {"dataUrl", "https://erp.example.com/orders"},
                          {"method", "POST"},
                          {"grantType", "password"},
                          {"clientId", "agent-client-id"},
                          {"clientSecret", "agent-secret"},
                          {"username", "agent-user"},
                          {"password", "agent-password"},
                          {"apiKey", "agent-key"},
                          {"tokenUrl", "https://erp.example.com/token"}}}};

// The padding is deliberate: it shows which fields are trimmed and which are stored exactly as
// typed. The blank endpointLabel and responsePath bring out their fallbacks, and the credentials
// of both grants are filled in to show that the grant not chosen keeps its values too.
json typedValues() {
  return {{"name", "  Sales API "},
          {"type", "sap"},
          {"dataUrl", " https://erp.example.com/orders "},
          {"endpointLabel", "  "},
          {"method", "POST"},
          {"dataType", " orders "},
          {"responsePath", " "},
          {"grantType", "client_credentials"},
          {"clientId", " typed-client "},
          {"clientSecret", " typed-secret "},
          {"apiKey", "typed-key "},
          {"username", " typed-user "},
          {"password", " typed-password "},
          {"tokenUrl", " https://erp.example.com/token "},
          {"scope", " read "}};
}

TEST_F(SecureIntegrationTest, StartsFromTheRequestWithoutItsCredentials) {
  PageHarness view(*app, false);
  SecureIntegrationForm form(view);
  form.start(kInteraction);
  const auto state = form.viewState();
  EXPECT_EQ(state["form"], true);
  EXPECT_EQ(state["title"], "Secure integration setup");
  // The request's own question comes first, and the fixed notice about credentials is appended
  // after a space.
  EXPECT_EQ(state["intro"],
            "Let's connect your ERP. Credentials below are saved directly to workspace settings and are not "
            "sent back to chat.");
  EXPECT_EQ(state["saveLabel"], "Save securely");
  // Two plain strings in braces become a JSON array. The library builds an object only if every
  // element is itself a pair that starts with a string, as in the choices further down.
  EXPECT_EQ(state["requiredKeys"], (json{"name", "dataUrl"}));
  EXPECT_EQ(state["error"], "");
  EXPECT_EQ(state["saving"], false);
  // The map allows lookups by key whatever the order, while the labels vector keeps the order in
  // which the view receives the fields, which is checked as well.
  std::map<std::string, json> fields;
  std::vector<std::string> labels;
  for (const auto& field : state["fields"]) {
    fields[field["key"]] = field;
    labels.push_back(field["label"]);
  }
  EXPECT_EQ(labels,
            (std::vector<std::string>{"Integration name", "System", "Data endpoint URL", "Endpoint label",
                                      "HTTP method", "Data type", "Response path", "Authentication",
                                      "Client ID", "Client secret", "API key (if required)", "Username",
                                      "Password", "Token URL (optional)", "Scope (optional)"}));
  // A null onlyWithGrant means the field does not depend on the chosen grant; otherwise it names
  // the one grant the field belongs to.
  struct Want {
    const char* key;
    const char* control;
    const char* initial;
    json onlyWithGrant;
    bool noAutocomplete;
  };
  // Some rows are easy to get wrong: responsePath starts as "data" although the request names
  // none, clientId is plain text yet refuses autocomplete, and tokenUrl is taken over from the
  // request because it is an address and not a credential.
  for (const auto& [key, control, initial, grant, noAutocomplete] : std::initializer_list<Want>{
           {"name", "text", "Sales API", nullptr, false},
           {"type", "choice", "sap", nullptr, false},
           {"dataUrl", "text", "https://erp.example.com/orders", nullptr, false},
           {"endpointLabel", "text", "", nullptr, false},
           {"method", "choice", "POST", nullptr, false},
           {"responsePath", "text", "data", nullptr, false},
           {"grantType", "choice", "password", nullptr, false},
           {"clientId", "text", "", "client_credentials", true},
           {"clientSecret", "masked", "", "client_credentials", true},
           {"apiKey", "masked", "", "client_credentials", true},
           {"username", "text", "", "password", false},
           {"password", "masked", "", "password", true},
           {"tokenUrl", "text", "https://erp.example.com/token", nullptr, false},
           {"scope", "text", "", nullptr, false},
       }) {
    SCOPED_TRACE(key);
    EXPECT_EQ(fields[key]["control"], control);
    EXPECT_EQ(fields[key]["initial"], initial);
    EXPECT_EQ(fields[key]["onlyWithGrant"], grant);
    EXPECT_EQ(fields[key]["noAutocomplete"], noAutocomplete);
  }
  EXPECT_EQ(fields["name"]["placeholder"], "e.g. Sales API");
  EXPECT_EQ(fields["endpointLabel"]["placeholder"], "Orders");
  EXPECT_EQ(fields["type"]["choices"], (json{{{"value", "custom"}, {"label", "Custom REST API"}},
                                             {{"value", "sage"}, {"label", "Sage"}},
                                             {{"value", "sap"}, {"label", "SAP"}},
                                             {{"value", "google_sheets"}, {"label", "Google Sheets"}}}));
  EXPECT_EQ(fields["grantType"]["choices"],
            (json{{{"value", "client_credentials"}, {"label", "Client credentials"}},
                  {{"value", "password"}, {"label", "Username/password"}}}));
  // Searches the whole serialised state, so a credential would also be found under a key that the
  // table above does not look at.
  for (const char* secret : {"agent-client-id", "agent-secret", "agent-user", "agent-password", "agent-key"})
    EXPECT_THAT(state.dump(), Not(HasSubstr(secret)));

  // Without values the form starts from its defaults; a system it does not offer is not kept.
  form.start(
      {{"kind", "integration_setup"}, {"question", "Connect?"}, {"integration", {{"type", "salesforce"}}}});
  // This is the second start on the same form, so the empty name also proves that start discards
  // the earlier request's "Sales API" instead of merging the two.
  const auto defaults = form.viewState();
  for (const auto& field : defaults["fields"]) fields[field["key"]] = field;
  EXPECT_EQ(fields["type"]["initial"], "custom");
  EXPECT_EQ(fields["method"]["initial"], "GET");
  EXPECT_EQ(fields["grantType"]["initial"], "client_credentials");
  EXPECT_EQ(fields["name"]["initial"], "");
}

// Follows a save from the typed values to the stored list and the audit record, then saves again
// on the same form without another start.
TEST_F(SecureIntegrationTest, WritesTheNewEntryBeforeTheStoredOnesAndAudits) {
  store(kOld);
  PageHarness view(*app, false);
  SecureIntegrationForm form(view);
  form.start(kInteraction);
  // Only the name comes back for the chat's continuation: no credential can reach the agent.
  EXPECT_EQ(save(form, typedValues()), "Sales API");
  EXPECT_EQ(form.saving(), false);

  const auto document = storedDocument();
  EXPECT_EQ(document["organisation_id"], organisationId);
  const auto list = storedList();
  // Must stop the test on failure, because indexing a const JSON array beyond its end is undefined
  // behaviour.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1], kOld[0]);
  auto entry = list[0];
  const auto id = entry["id"].get<std::string>();
  // The id is random, so only its shape can be checked: a version 4 UUID has a 4 at the start of
  // its third group and 8, 9, a or b at the start of its fourth.
  EXPECT_TRUE(
      std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << id;
  // entry is a copy, so dropping the id here leaves list as it was. The id itself is still needed
  // for the endpoint's id below.
  entry.erase("id");
  // Compares the whole entry, so an extra key fails as well as a missing one. " typed-client " is
  // stored trimmed, but the client secret, API key and password keep their spaces, which may be
  // part of the secret. The blank endpoint label becomes the integration's name and the blank
  // response path becomes "data".
  EXPECT_EQ(entry, (json{{"name", "Sales API"},
                         {"type", "sap"},
                         {"grantType", "client_credentials"},
                         {"tokenUrl", "https://erp.example.com/token"},
                         {"clientId", "typed-client"},
                         {"clientSecret", " typed-secret "},
                         {"apiKey", "typed-key "},
                         {"username", "typed-user"},
                         {"password", " typed-password "},
                         {"scope", "read"},
                         {"endpoints",
                          {{{"id", "endpoint_" + id},
                            {"label", "Sales API"},
                            {"dataUrl", "https://erp.example.com/orders"},
                            {"method", "POST"},
                            {"headers", json::array()},
                            {"dataType", "orders"},
                            {"responsePath", "data"}}}},
                         {"enabled", true},
                         {"ai_feed_enabled", true},
                         {"push_to_knowledge", true},
                         {"ai_objective", ""},
                         {"ai_instruction", ""}}));

  // The values are searched for without their padding, which finds the padded form too.
  const auto state = form.viewState().dump();
  for (const char* secret : {"typed-client", "typed-secret", "typed-key", "typed-user", "typed-password"})
    EXPECT_THAT(state, Not(HasSubstr(secret)));

  // Paths given to the client lack the /api prefix that the sandbox sees: /agent/audit here is
  // /api/agent/audit when a test scripts or counts it.
  const auto audit = run(app->api().apiGet("/agent/audit?limit=1"));
  ASSERT_EQ(audit["data"].size(), 1u);
  EXPECT_EQ(audit["data"][0]["action"], "integration.config_save");
  EXPECT_EQ(audit["data"][0]["resource"], "Sales API");
  EXPECT_EQ(audit["data"][0]["status"], "completed");
  EXPECT_EQ(audit["data"][0]["summary"], "Integration configuration saved through secure chat setup");

  // A second save puts its entry first again, with a new id.
  auto values = typedValues();
  // With the label and response path filled in, the same two fields must now be trimmed and kept
  // instead of falling back.
  values["name"] = "Second";
  values["endpointLabel"] = " Invoices ";
  values["responsePath"] = " result.items ";
  EXPECT_EQ(save(form, values), "Second");
  const auto after = storedList();
  // The list now reads Second, Sales API, Old ERP: the newest entry leads and the earlier ones
  // move down in their order.
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0]["name"], "Second");
  EXPECT_NE(after[0]["id"], id);
  EXPECT_EQ(after[0]["endpoints"][0]["label"], "Invoices");
  EXPECT_EQ(after[0]["endpoints"][0]["responsePath"], "result.items");
  EXPECT_EQ(after[1]["id"], id);
}

// A stored object cannot be extended as a list, so the save starts a new list with its own entry
// instead of failing.
TEST_F(SecureIntegrationTest, ReplacesAStoredValueThatIsNoList) {
  store({{"not", "a list"}});
  PageHarness view(*app, false);
  SecureIntegrationForm form(view);
  form.start(kInteraction);
  // Fields the view did not send keep their start; a method the form does not offer falls back.
  EXPECT_EQ(save(form, {{"method", "DELETE"}}), "Sales API");
  const auto list = storedList();
  ASSERT_EQ(list.size(), 1u);
  // DELETE is not among the offered methods, so the value falls back to the POST the form started
  // with, not to the general default GET.
  EXPECT_EQ(list[0]["endpoints"][0]["method"], "POST");
  EXPECT_EQ(list[0]["endpoints"][0]["dataUrl"], "https://erp.example.com/orders");
  EXPECT_EQ(list[0]["grantType"], "password");
  // The request carried "agent-password" and "agent-secret", but those fields started empty and
  // nothing was typed, so the agent's credentials do not reach the store either.
  EXPECT_EQ(list[0]["password"], "");
  EXPECT_EQ(list[0]["clientSecret"], "");
}

TEST_F(SecureIntegrationTest, RefusesBlankFieldsAndFailedReads) {
  store(kOld);
  struct Case {
    const char* name;
    json values;
    // A null script leaves the sandbox to answer normally, and method is then unused.
    json script;  // for GET or POST /api/settings
    const char* method;
    std::string error;
  };
  // Builds a queue with a single 500 answer. The field name varies because the error text may
  // arrive under message or under error, and both must reach the user.
  const auto down = [](const char* field, const char* text) {
    return json::array({{{"status", 500}, {"body", {{field, text}}}}});
  };
  // The case with both fields blank fixes the order of the checks: the name is reported before the
  // URL. The " \t" case shows that a tab counts as blank just like a space.
  for (const auto& [name, values, script, method, error] : std::initializer_list<Case>{
           {"blank name",
            {{"name", "  "}, {"dataUrl", "https://x"}},
            nullptr,
            "",
            "Enter a name for this integration."},
           {"blank both", {{"name", ""}, {"dataUrl", ""}}, nullptr, "", "Enter a name for this integration."},
           {"blank URL",
            {{"name", "A"}, {"dataUrl", " \t"}},
            nullptr,
            "",
            "Enter the endpoint URL to connect."},
           {"read fails",
            {{"name", "A"}, {"dataUrl", "https://x"}},
            down("message", "Settings are down"),
            "GET",
            "Settings are down"},
           {"write fails",
            {{"name", "A"}, {"dataUrl", "https://x"}},
            down("error", "Write refused"),
            "POST",
            "Write refused"},
       }) {
    SCOPED_TRACE(name);
    // Clears the counts left by the seeding and the previous case, so the 0 below speaks for this
    // save alone. The stored documents survive the reset, as the last check relies on.
    sandbox->reset();
    if (!script.is_null()) sandbox->script("/api/settings", method, script);
    PageHarness view(*app, false);
    SecureIntegrationForm form(view);
    form.start({{"kind", "integration_setup"}, {"question", "Connect?"}, {"integration", json::object()}});
    EXPECT_EQ(save(form, values), std::nullopt);
    EXPECT_EQ(form.viewState()["error"], error);
    EXPECT_EQ(form.saving(), false);
    // The count has to be taken before storedList, which sends a settings request of its own. For
    // the scripted cases the single failing answer is used up by the save, so storedList then
    // reads the real document.
    if (script.is_null()) {
      EXPECT_EQ(sandbox->requestCount("/api/settings"), 0);
    }
    // A failed read writes nothing, so the stored integrations stay.
    EXPECT_EQ(storedList(), kOld);
  }
}

TEST_F(SecureIntegrationTest, AFailedAuditDoesNotUndoTheSave) {
  store(kOld);
  sandbox->script("/api/agent/audit", "POST",
                  json::array({{{"status", 500}, {"body", {{"message", "audit down"}}}}}));
  PageHarness view(*app, false);
  SecureIntegrationForm form(view);
  form.start(kInteraction);
  EXPECT_EQ(save(form, typedValues()), "Sales API");
  EXPECT_EQ(form.viewState()["error"], "");
  EXPECT_EQ(storedList().size(), 2u);
  // Exactly one request shows that the audit was attempted and that its failure was not retried.
  EXPECT_EQ(sandbox->requestCount("/api/agent/audit"), 1);
}

// The 300 ms delay holds the settings read open long enough to destroy the form in the middle of a
// save. A member coroutine has only a pointer to its object, so after the wait it must find out
// that the form is gone before touching it.
TEST_F(SecureIntegrationTest, ASaveOutlivesTheFormThatStartedIt) {
  sandbox->script(
      "/api/settings", "GET",
      json::array({{{"status", 200}, {"body", {{"documents", json::array()}}}, {"delayMs", 300}}}));
  PageHarness view(*app, false);
  auto form = std::make_unique<SecureIntegrationForm>(view);
  form->start(kInteraction);
  // The outer optional says whether the save has ended, the inner one what it returned. Without
  // the two levels, a save that ended with nullopt would look like one still running.
  std::optional<std::optional<std::string>> result;
  asio::co_spawn(io, form->save(typedValues()),
                 [&](std::exception_ptr, std::optional<std::string> name) { result = std::move(name); });
  // Waits until the read is really under way; destroying the form earlier would not test a save
  // that is suspended in a request.
  ASSERT_TRUE(runUntil(io, [&] { return sandbox->requestCount("/api/settings") > 0; }));
  // The chat page left the screen while the read was out: the save ends without the form.
  form.reset();
  ASSERT_TRUE(runUntil(io, [&] { return result.has_value(); }));
  EXPECT_EQ(*result, std::nullopt);
}

TEST_F(SecureIntegrationTest, NeedsASignedInUser) {
  // Ending the session is not enough: the user id and token remembered from the set-up must go
  // too, or the save could carry on with them. The reset comes last, so that the final count
  // covers only the save.
  run(app->account().deleteCurrentSession());
  app->identity().clearIdentityCache();
  app->api().clearAuthCache();
  sandbox->reset();
  PageHarness view(*app, false);
  SecureIntegrationForm form(view);
  form.start(kInteraction);
  EXPECT_EQ(save(form, typedValues()), std::nullopt);
  EXPECT_EQ(form.viewState()["error"], "Not signed in");
  EXPECT_EQ(sandbox->requestCount("/api/settings"), 0);
}

}  // namespace
}  // namespace tavrel::test
