/*
 * Runs an IntegrationsPage against the sandbox and compares two things: the JSON it publishes in
 * the "page.integrations" slice and the list kept in the "integrations_config" setting. A test
 * stores its list first and then opens the page, which reads the setting as it loads. Intents go
 * through a helper that waits until the page is idle, so the checks after it see the finished
 * state. The test of two overlapping actions goes around that helper.
 */
#include "core/pages/integrations/integrations_page.hpp"

#include <gtest/gtest.h>

#include "core/services/data_source_listing.hpp"
#include "core/services/setting_documents.hpp"
#include "tests/integration/core_fixture.hpp"
#include "tests/integration/page_harness.hpp"

namespace tavrel::test {
namespace {

json endpoint(const std::string& id, const std::string& label, const std::string& dataUrl) {
  return {{"id", id}, {"label", label}, {"dataUrl", dataUrl}, {"method", "GET"}, {"dataType", "orders"}};
}

// The secret is made from the id, so a test can search the page's state for the common "s3cr3t"
// part and still tell whose secret the store holds.
json integration(const std::string& id, const std::string& name, json endpoints) {
  return {{"id", id},
          {"name", name},
          {"type", "custom"},
          {"grantType", "client_credentials"},
          {"enabled", true},
          {"clientSecret", "s3cr3t-" + id},
          {"endpoints", std::move(endpoints)}};
}

class IntegrationsPageTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    signIn(*app);
    const auto identity = run(app->identity().currentIdentity());
    userId = identity.userId;
    organisationId = identity.organisationId.value_or("");
    // The tests store their lists under the user and the organisation, so an account without an
    // organisation ends the set-up here.
    ASSERT_FALSE(organisationId.empty());
    harness = std::make_unique<PageHarness>(*app, false);
    // Deletes are confirmed unless a test changes this answer.
    harness->answers["confirm"] = true;
  }

  void store(json list, SettingScope scope) {
    run(setSetting(app->api(), "integrations_config", std::move(list), std::move(scope)));
  }
  // The usual place of the list: the signed-in user within the organisation. The overload above is
  // for a test that needs another scope.
  void store(json list) { store(std::move(list), SettingScope{userId, organisationId}); }

  // Read through the API and not from the page, so it shows what was really written.
  json stored() {
    return run(getSetting(app->api(), "integrations_config", SettingScope{userId, organisationId}, json()));
  }

  // Opens the page and waits for its list.
  void open() {
    page = std::make_unique<IntegrationsPage>(*harness);
    settle();
  }
  const json& view() const { return harness->slice("page.integrations"); }
  // Runs until nothing of the page is running or loading.
  void settle() {
    runReady(io);  // a started task marks what it runs
    ASSERT_TRUE(runUntil(io, [&] {
      const auto& state = view();
      if (!state.is_object() || state["loading"] == true) return false;
      if (state["editor"].is_object() && state["editor"]["saving"] == true) return false;
      for (const auto& card : state["cards"])
        if (card["running"] == true) return false;
      return true;
    }));
    // Runs what became ready together with the last change, so that nothing is left over for the
    // next step of the test.
    runReady(io);
  }
  // Sends one intent and waits for its effects. Two actions that should overlap have to call
  // page->onIntent directly, because this returns only when the page is idle again.
  void intent(std::string_view name, json args = json::object()) {
    page->onIntent(name, args);
    settle();
  }
  // Returns a copy, so it has to be called again after an intent to see the new state. An id that
  // is not listed gives null.
  json card(const std::string& id) const {
    for (const auto& card : view()["cards"])
      if (card["id"] == id) return card;
    return nullptr;
  }
  // The latest entry comes first, so index 0 is the action a test has just performed.
  std::vector<std::string> auditActions() {
    const auto audit = run(app->api().apiGet("/agent/audit?limit=20"));
    std::vector<std::string> actions;
    for (const auto& entry : audit["data"]) actions.push_back(entry["action"]);
    return actions;
  }

  std::string userId;
  std::string organisationId;
  std::unique_ptr<PageHarness> harness;
  // Declared after `harness` and therefore destroyed before it, as the page is built on that
  // harness.
  std::unique_ptr<IntegrationsPage> page;
};

TEST_F(IntegrationsPageTest, ListsTheCardsOfTheStoredConfiguration) {
  // The second entry has an empty name and no "endpoints" key at all, which covers the fallbacks
  // for both.
  store(json::array(
      {integration("a", "Shop",
                   json::array({endpoint("e1", "Orders", "https://x/o"), endpoint("e2", "", "https://x/i")})),
       {{"id", "f"}, {"name", ""}, {"type", "csv"}, {"enabled", false}}}));
  open();
  const auto shop = card("a");
  EXPECT_EQ(shop["name"], "Shop");
  EXPECT_EQ(shop["badge"], "enabled");
  // An integration that was never fetched says "never" where the time would stand.
  EXPECT_EQ(shop["line"], "custom · 2 endpoints · last synced never");
  EXPECT_EQ(shop["chips"][0]["text"], "Orders · GET");
  // An endpoint without a label is shown by its address.
  EXPECT_EQ(shop["chips"][1]["text"], "https://x/i · GET");
  EXPECT_EQ(shop["actionsDisabled"], false);
  // An imported file: no endpoint list, so no Test, Fetch or Sync.
  const auto file = card("f");
  EXPECT_EQ(file["name"], "Untitled integration");
  EXPECT_EQ(file["badge"], "disabled");
  EXPECT_EQ(file["toggleText"], "Enable");
  EXPECT_EQ(file["line"], "csv · No endpoints · last synced never");
  EXPECT_EQ(file["actionsDisabled"], true);
  EXPECT_FALSE(view().contains("emptyText"));
  // Secrets stay in the core.
  EXPECT_EQ(toJsonText(view()).find("s3cr3t"), std::string::npos);
}

TEST_F(IntegrationsPageTest, AConfigurationOnlyUnderTheOrganisationIsLoaded) {
  store(json::array());  // under the user and organisation: not an array of entries? It is one, empty
  // The user's lookup finds nothing, so the organisation's is read.
  sandbox->script("/api/settings", "GET",
                  json::array({{{"status", 200}, {"body", {{"documents", json::array()}}}}}));
  // The scope has no user, so this entry can be found only by the organisation's own lookup. The
  // scripted answer is used up by the user's lookup, which leaves the second one to the real
  // store.
  store(json::array({integration("o", "Org only", json::array())}),
        SettingScope{std::nullopt, organisationId});
  open();
  ASSERT_EQ(view()["cards"].size(), 1u);
  EXPECT_EQ(view()["cards"][0]["name"], "Org only");
}

TEST_F(IntegrationsPageTest, AFailedLookupOfTheUsersSettingIsShownAndNothingListed) {
  store(json::array({integration("a", "Shop", json::array())}));
  // One refusal is scripted and opening the page uses it up, so stored() at the end reads the real
  // setting.
  sandbox->script("/api/settings", "GET",
                  json::array({{{"status", 500}, {"body", {{"error", "Settings store offline"}}}}}));
  open();
  EXPECT_EQ(view()["error"], "Settings store offline");
  EXPECT_TRUE(view()["cards"].empty());
  // Nothing was read, so nothing may replace what is stored.
  intent("newIntegration");
  intent("setField", {{"field", "name"}, {"value", "New"}});
  intent("save");
  EXPECT_EQ(stored().size(), 1u);
  EXPECT_EQ(stored()[0]["name"], "Shop");
}

TEST_F(IntegrationsPageTest, TheEditorRoundTrip) {
  store(json::array({integration("a", "First", json::array({endpoint("e1", "Orders", "https://x/o")})),
                     integration("b", "Second", json::array())}));
  open();
  intent("newIntegration");
  EXPECT_EQ(view()["editor"]["title"], "New integration");
  // Fields are addressed by their position in the editor: 2 is the grant type and, further down, 5
  // is the client secret. Moving a field means changing these numbers.
  const auto grantOf = [&] { return view()["editor"]["fields"][2]["value"]; };
  // Choosing a type sets the grant type again each time. "sage" comes twice so that the change is
  // seen in both directions: to password, back to client_credentials, and once more.
  for (const auto& [type, grant] :
       std::initializer_list<std::pair<const char*, const char*>>{{"sage", "password"},
                                                                  {"sap", "client_credentials"},
                                                                  {"google_sheets", "client_credentials"},
                                                                  {"sage", "password"},
                                                                  {"custom", "client_credentials"}}) {
    intent("setField", {{"field", "type"}, {"value", type}});
    EXPECT_EQ(grantOf(), grant) << type;
  }
  intent("setField", {{"field", "grantType"}, {"value", "password"}});  // still by hand
  EXPECT_EQ(grantOf(), "password");

  // A name of nothing but spaces counts as missing. The save is refused and the editor stays open
  // with what was typed.
  intent("setField", {{"field", "name"}, {"value", "   "}});
  intent("save");
  EXPECT_EQ(view()["error"], "Give the integration a name before saving.");
  EXPECT_TRUE(view()["editor"].is_object());

  // The spaces around the name are removed on saving, so the list holds "Third".
  intent("setField", {{"field", "name"}, {"value", "  Third  "}});
  intent("setField", {{"field", "clientSecret"}, {"value", "typed-secret"}});
  // A new integration starts with one blank endpoint, so adding one makes two.
  intent("addEndpoint");  // two endpoints, both left empty
  EXPECT_EQ(view()["editor"]["endpoints"].size(), 2u);
  intent("save");
  // A successful save closes the editor and also clears the message left by the refused one.
  EXPECT_TRUE(view()["editor"].is_null());
  EXPECT_TRUE(view()["error"].is_null());
  auto list = stored();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2]["name"], "Third");  // a new entry goes at the end
  EXPECT_EQ(list[2]["clientSecret"], "typed-secret");
  // Blank endpoints are dropped on saving. That leaves none, which is why the card's actions are
  // disabled below.
  EXPECT_TRUE(list[2]["endpoints"].empty());
  const auto third = view()["cards"][2];
  EXPECT_EQ(third["actionsDisabled"], true);
  // The typed secret has reached the store, as checked above, but must not come back in the page's
  // state, not even right after the save.
  EXPECT_EQ(toJsonText(view()).find("typed-secret"), std::string::npos);

  // Editing keeps the place; the masked field only says a value is set.
  intent("edit", {{"id", "a"}});
  EXPECT_EQ(view()["editor"]["title"], "Edit integration");
  EXPECT_EQ(view()["editor"]["fields"][5]["secretSet"], true);
  EXPECT_FALSE(view()["editor"]["fields"][5].contains("value"));
  // The id is taken from the editor's own state, since that is what setEndpointField is matched
  // against.
  const auto endpointId = view()["editor"]["endpoints"][0]["id"].get<std::string>();
  intent("setEndpointField", {{"endpointId", endpointId}, {"field", "label"}, {"value", "Sales orders"}});
  intent("setField", {{"field", "name"}, {"value", "First (edited)"}});
  intent("save");
  list = stored();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["name"], "First (edited)");
  EXPECT_EQ(list[0]["endpoints"][0]["label"], "Sales orders");
  EXPECT_EQ(list[0]["clientSecret"], "s3cr3t-a");  // kept though never shown

  // Cancel discards the copy.
  intent("edit", {{"id", "b"}});
  intent("setField", {{"field", "name"}, {"value", "Never saved"}});
  intent("closeEditor");
  EXPECT_EQ(stored()[1]["name"], "Second");

  // Latest first: the edit of "a" is an update and the new entry before it a save. The cancelled
  // edit of "b" came last and left no entry, or it would stand at index 0.
  const auto actions = auditActions();
  ASSERT_GE(actions.size(), 2u);
  EXPECT_EQ(actions[0], "integration.config_update");
  EXPECT_EQ(actions[1], "integration.config_save");
}

TEST_F(IntegrationsPageTest, EnableDisableAndDelete) {
  store(json::array({integration("a", "Shop", json::array()), integration("b", "Other", json::array())}));
  open();
  // Toggled twice: the badge and the stored flag go off, then the stored flag comes back on, so
  // the switch works both ways.
  intent("toggle", {{"id", "a"}});
  EXPECT_EQ(card("a")["badge"], "disabled");
  EXPECT_EQ(stored()[0]["enabled"], false);
  intent("toggle", {{"id", "a"}});
  EXPECT_EQ(stored()[0]["enabled"], true);

  // With the question answered by no, nothing is removed. The wording is checked here because it
  // names the integration about to go.
  harness->answers["confirm"] = false;
  intent("delete", {{"id", "a"}});
  EXPECT_EQ(stored().size(), 2u);
  EXPECT_EQ(harness->requests.back().second["message"],
            "Delete \"Shop\"? This removes its configuration from your workspace.");

  harness->answers["confirm"] = true;
  // Opens the editor on the integration that is then deleted, as a later save from it would bring
  // the entry back or fail.
  intent("edit", {{"id", "a"}});
  intent("delete", {{"id", "a"}});
  EXPECT_EQ(stored().size(), 1u);
  EXPECT_EQ(stored()[0]["id"], "b");
  EXPECT_TRUE(view()["editor"].is_null());  // it held the deleted integration
  EXPECT_EQ(view()["cards"].size(), 1u);

  const auto actions = auditActions();
  ASSERT_GE(actions.size(), 3u);
  // The three entries follow one another without a gap, so the delete that was answered with no
  // left nothing in the log.
  EXPECT_EQ(actions[0], "integration.config_delete");
  EXPECT_EQ(actions[1], "integration.enable");
  EXPECT_EQ(actions[2], "integration.disable");

  // Here the write itself is refused, after the question was answered with yes. The card may go
  // only once the store has accepted the change.
  sandbox->script("/api/settings", "POST",
                  json::array({{{"status", 500}, {"body", {{"error", "Settings store offline"}}}}}));
  intent("delete", {{"id", "b"}});
  EXPECT_EQ(view()["error"], "Settings store offline");
  EXPECT_EQ(view()["cards"].size(), 1u);  // the list shown stays
}

TEST_F(IntegrationsPageTest, TestFetchAndSyncResultLines) {
  // The addresses steer the sandbox: "rows=12" yields twelve records and "/fail" a 503, so one
  // fetch has a success and a failure.
  store(json::array({integration("a", "Shop",
                                 json::array({endpoint("e1", "Orders", "https://x/o?rows=12"),
                                              endpoint("e2", "Items", "https://x/fail")}))}));
  open();
  intent("fetch", {{"id", "a"}});
  // One failed endpoint makes the whole result a failure, although the records of the other have
  // been stored and are counted in the text.
  EXPECT_EQ(card("a")["result"]["success"], false);
  EXPECT_EQ(
      card("a")["result"]["text"],
      "Fetched and stored 12 record(s); 1 endpoint(s) failed: The endpoint answered 503 Service Unavailable");
  auto entry = stored()[0];
  EXPECT_EQ(entry["lastSyncStatus"], "error");
  EXPECT_EQ(entry["endpoints"][0]["lastSyncMessage"], "Stored 12 records");
  EXPECT_EQ(entry["endpoints"][1]["lastSyncStatus"], "error");
  // The partly failed fetch still counts as a sync, so "never" has gone from the line.
  EXPECT_EQ(card("a")["line"].get<std::string>().find("never"), std::string::npos);
  // The records are the workspace's: the data listing counts them.
  const auto counts = run(countDataRecords(app->account(), WorkspaceRecord{userId, "", organisationId}));
  // Records are counted under the integration's id and the endpoint's id joined by "::".
  const auto orders =
      std::find_if(counts.begin(), counts.end(), [](const auto& c) { return c.key == "a::e1"; });
  ASSERT_NE(orders, counts.end());
  EXPECT_GE(orders->count, 12u);

  intent("test", {{"id", "a"}});
  EXPECT_EQ(card("a")["result"]["success"], false);
  EXPECT_EQ(card("a")["result"]["text"], "Could not reach https://x/fail");

  // An answer that lists no results contains no failure either, so it is reported as a verified
  // connection.
  sandbox->script("/api/integrations/test", "POST",
                  json::array({{{"status", 200}, {"body", {{"results", json::array()}}}}}));
  intent("test", {{"id", "a"}});
  EXPECT_EQ(card("a")["result"]["success"], true);
  EXPECT_EQ(card("a")["result"]["text"], "Connection verified.");

  // Five created and none failed give "5/5" in the text.
  sandbox->script("/api/integrations/sync-knowledge", "POST",
                  json::array({{{"status", 200}, {"body", {{"created", 5}, {"failed", 0}}}}}));
  intent("sync", {{"id", "a"}});
  EXPECT_EQ(card("a")["result"]["success"], true);
  EXPECT_EQ(card("a")["result"]["text"], "Synced 5/5 records to the knowledge base.");
  entry = stored()[0];
  EXPECT_EQ(entry["lastKbSyncStatus"], "success");
  // A successful sync leaves the status alone in the entry, with no message beside it.
  EXPECT_FALSE(entry.contains("lastKbSyncMessage"));
  EXPECT_EQ(auditActions()[0], "integration.knowledge_sync");

  // The real knowledge synchronisation makes documents of the stored records.
  intent("sync", {{"id", "a"}});
  EXPECT_EQ(card("a")["result"]["success"], true);
  EXPECT_NE(card("a")["result"]["text"].get<std::string>().find(" records to the knowledge base."),
            std::string::npos);

  // When the request as a whole fails there are no results for the endpoints, and the service's
  // error text becomes the card's result line.
  sandbox->script("/api/integrations/sync", "POST",
                  json::array({{{"status", 502}, {"body", {{"error", "Upstream timed out"}}}}}));
  intent("fetch", {{"id", "a"}});
  EXPECT_EQ(card("a")["result"]["text"], "Upstream timed out");
  EXPECT_EQ(card("a")["result"]["success"], false);
}

TEST_F(IntegrationsPageTest, AFetchThatEndsAfterADeleteOfAnotherKeepsBothChanges) {
  store(json::array({integration("a", "Shop", json::array({endpoint("e1", "Orders", "https://x/o")})),
                     integration("b", "Other", json::array())}));
  open();
  // The fetch's answer is held back until the delete has been written.
  sandbox->script(
      "/api/integrations/sync", "POST",
      json::array({{{"status", 200},
                    {"delayMs", 1500},
                    {"body",
                     {{"syncedAt", "2026-10-01T10:00:00.000Z"},
                      {"results", json::array({{{"endpointId", "e1"}, {"ok", true}, {"stored", 4}}})}}}}}));
  // Sent directly and not through intent(), which would wait for the fetch to end before the
  // delete could begin.
  page->onIntent("fetch", {{"id", "a"}});
  page->onIntent("delete", {{"id", "b"}});
  // The fetch's answer is delayed by 1500 ms, so the delete gets through first. The next line
  // makes sure that the two really overlapped.
  ASSERT_TRUE(runUntil(io, [&] { return view()["cards"].size() == 1; }));
  ASSERT_TRUE(card("a")["result"].is_null());  // the fetch still runs
  ASSERT_TRUE(runUntil(io, [&] { return !card("a")["result"].is_null(); }));
  // The fetch began while "b" was still listed. Writing back the list as it was then would restore
  // "b", so its result has to be merged into the list as it stands at the end.
  const auto list = stored();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["id"], "a");
  // The time is the service's "syncedAt" and not the moment the page received the answer.
  EXPECT_EQ(list[0]["lastSyncAt"], "2026-10-01T10:00:00.000Z");
  EXPECT_EQ(list[0]["endpoints"][0]["lastSyncMessage"], "Stored 4 records");
  EXPECT_EQ(card("a")["result"]["text"], "Fetched and stored 4 record(s).");
}

TEST_F(IntegrationsPageTest, AskTavrelOpensTheChatWithItsQuestion) {
  store(json::array());
  open();
  // This text is present only while the list is empty; the test with stored cards checks that the
  // key is missing.
  EXPECT_EQ(view()["emptyText"],
            "No integrations configured yet. Create one to let the agent query external systems.");
  intent("askTavrel");
  ASSERT_EQ(harness->moves.size(), 1u);
  // rfind with position 0 tests for a prefix, so the rest of the question may change without
  // breaking this.
  EXPECT_EQ(harness->moves[0].first.rfind("/?q=Help%20me%20connect%20a%20business%20integration.", 0), 0u);
}

}  // namespace
}  // namespace tavrel::test
