/*
 * Follows the settings page from its load to its saves and compares the published slice with what
 * the sandbox server holds. SetUp does not sign in, so each test does that itself, then prepares
 * stored values or scripted failures and only then calls open(), which makes the page read them.
 * Afterwards act() sends an action and waits for its busy mark to come and go, and the test reads
 * page(), the status text, or the server's own record through stored() or the account service.
 * Request counts and the request log serve where the order or the absence of a request matters.
 */
#include <gmock/gmock.h>

#include <algorithm>

#include "core/pages/chat/chat_page.hpp"
#include "core/services/notification_preferences.hpp"
#include "core/services/setting_documents.hpp"
#include "tests/integration/pages/settings/settings_fixture.hpp"

namespace tavrel::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using SettingsPageTest = SettingsFixture;

// A script is a list of answers, so this one fails a single request; a test that needs several
// failures repeats its first element.
const json kServerError = json::array({{{"status", 500}, {"body", {{"error", "Broken"}}}}});

TEST_F(SettingsPageTest, LoadsTheSectionsInTheirOrder) {
  signInWithWorkspace("Acme Test");
  // Usage is set up front because the load reads it; the plan texts below are worked out from
  // these numbers.
  setUsage({{"accountType", "pro"}, {"tokensUsed", 1200}, {"tokenLimit", 50000}, {"percentage", 2.4}});
  SettingScope scope{.organisationId = organisationId};
  run(setSetting(app->api(), "workspace_context", {{"description", "We sell tea."}}, scope));
  run(setSetting(app->api(), "agent_settings", {{"maxIterations", 9}}, scope));
  run(setSetting(app->api(), "ai_feed_enabled", nullptr, scope));  // only the boolean false is off
  // Drops the requests made by the sign-in and the preparation, so the log below holds those of
  // the load. The stored settings and the usage stay, as the later checks read them.
  sandbox->reset();
  open();

  std::vector<std::string> paths;
  const auto log = sandbox->fetch({"GET", "/__sandbox/requests"}).json();
  for (const auto& entry : log["requests"]) paths.push_back(entry["path"]);
  // Gives the index of the first request for the path, or the log's length when it was not asked
  // for.
  auto position = [&](const std::string& path) {
    return std::find(paths.begin(), paths.end(), path) - paths.begin();
  };
  // The chain of comparisons fixes the order: account, usage, organisation, notification channels,
  // knowledge settings, action log.
  EXPECT_LT(position("/v1/account"), position("/api/ai/usage"));
  EXPECT_LT(position("/api/ai/usage"), position(documentsPath("organisations") + "/" + organisationId));
  EXPECT_LT(position(documentsPath("organisations") + "/" + organisationId), position("/api/notifications"));
  EXPECT_LT(position("/api/notifications"), position(documentsPath("llm_user_settings")));
  EXPECT_LT(position(documentsPath("llm_user_settings")), position("/api/agent/audit"));

  const auto& state = page();
  EXPECT_EQ(state["status"], nullptr);
  EXPECT_EQ(state["profile"]["email"], email);
  EXPECT_EQ(state["profile"]["displayName"], "New");
  EXPECT_EQ(state["plan"]["title"], "Pro Plan");
  EXPECT_EQ(state["plan"]["buttonText"], "Manage plan");
  EXPECT_EQ(state["plan"]["usageText"], "1,200 of 50,000 AI credits used this month (2.4%)");
  EXPECT_EQ(state["workspace"]["name"], "Acme Test");
  EXPECT_EQ(state["workspace"]["id"], organisationId);
  EXPECT_EQ(state["workspace"]["description"], "We sell tea.");
  // Stored as the number 9 but published as text, since it fills an input field.
  EXPECT_EQ(state["agent"]["maxIterations"], "9");
  // No mode was stored, so this is the default.
  EXPECT_EQ(state["agent"]["defaultMode"], "agent");
  EXPECT_EQ(state["agent"]["aiFeedEnabled"], true);
  EXPECT_EQ(state["notifications"]["channels"]["email"], "ready");
  EXPECT_EQ(state["notifications"]["channels"]["telegram"], "@TavrelSandboxBot");
  EXPECT_EQ(state["keys"]["record"], nullptr);
  EXPECT_EQ(state["actions"]["rows"], json::array());
}

// Fails one read at a time and opens the page again for each case. The failed section must fall
// back to its empty form, the status must stay empty, and the other sections must be filled as
// usual.
TEST_F(SettingsPageTest, AFailedReadLeavesItsSectionEmptyAndTheRestShown) {
  struct Case {
    std::string name, path;
    std::function<void(const json&)> check;
  };
  // A path that begins with a slash is used as it stands; the other two are collection names that
  // are turned into document paths in the loop.
  const std::vector<Case> cases{
      {"usage", "/api/ai/usage", [](const json& s) { EXPECT_EQ(s["plan"]["usageText"], nullptr); }},
      {"workspace name", "organisations", [](const json& s) { EXPECT_EQ(s["workspace"]["name"], ""); }},
      {"channels", "/api/notifications",
       [](const json& s) {
         // Without the channel answer the section acts as if nothing were configured: the search
         // is off and the email note shows.
         EXPECT_EQ(s["notifications"]["channels"], nullptr);
         EXPECT_EQ(s["notifications"]["findDisabled"], true);
         EXPECT_EQ(s["notifications"]["emailNote"], true);
       }},
      {"knowledge", "llm_user_settings", [](const json& s) { EXPECT_EQ(s["keys"]["record"], nullptr); }},
      {"action log", "/api/agent/audit",
       [](const json& s) { EXPECT_EQ(s["actions"]["rows"], json::array()); }},
  };
  signInWithWorkspace("Fallbacks");
  setUsage({{"accountType", "free"}, {"tokensUsed", 10}, {"tokenLimit", 100}, {"percentage", 10}});
  // Puts one entry in the log, so an empty list in the last case can only come from the failed
  // read.
  run(app->api().apiPost("/agent/audit", json{{"action", "report.save"}}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The workspace name is read from one document, so its path needs the id; the knowledge
    // settings are read from the collection.
    const auto path = c.path.starts_with("/")     ? c.path
                      : c.path == "organisations" ? documentsPath(c.path) + "/" + organisationId
                                                  : documentsPath(c.path);
    sandbox->script(path, "GET", kServerError);
    open();
    const auto& state = page();
    EXPECT_EQ(state["status"], nullptr);
    c.check(state);
    // The sections that did not fail are filled.
    EXPECT_EQ(state["profile"]["email"], email);
    if (c.path != "organisations") {
      EXPECT_EQ(state["workspace"]["name"], "Fallbacks");
    }
    if (c.path != "/api/ai/usage") {
      EXPECT_NE(state["plan"]["usageText"], nullptr);
    }
    if (c.path != "/api/agent/audit") {
      EXPECT_EQ(state["actions"]["rows"].size(), 1u);
    }
    // Clears the sandbox's test state before the next case scripts its own path. The account, the
    // workspace, the usage and the logged action stay, since the next cases rely on them.
    sandbox->reset();
  }
}

// The stored values, 3 steps and a feed that is off, differ from the defaults, 6 and on, so the
// checks can tell a fallback from a read that worked.
TEST_F(SettingsPageTest, AFailedSettingsReadGivesItsDefault) {
  signInWithWorkspace("Defaults");
  SettingScope scope{.organisationId = organisationId};
  run(setSetting(app->api(), "agent_settings", {{"maxIterations", 3}}, scope));
  run(setSetting(app->api(), "ai_feed_enabled", false, scope));
  // All settings are read from one path, so a single scripted answer would fail only the first
  // read; five are queued to fail several.
  sandbox->script(
      "/api/settings", "GET",
      json::array({kServerError[0], kServerError[0], kServerError[0], kServerError[0], kServerError[0]}));
  open();
  EXPECT_EQ(page()["status"], nullptr);
  EXPECT_EQ(page()["agent"]["maxIterations"], "6");
  EXPECT_EQ(page()["agent"]["aiFeedEnabled"], true);
  EXPECT_EQ(page()["notifications"]["proactive"], true);
  // The name comes from the organisation's document and not from a setting, so these failures do
  // not touch it.
  EXPECT_EQ(page()["workspace"]["name"], "Defaults");
}

// The account read is the one that the rest depends on: when it fails the load stops, shows the
// message and asks for nothing further.
TEST_F(SettingsPageTest, AFailedAccountReadEndsTheLoadWithItsMessage) {
  signInWithWorkspace();
  sandbox->script(
      "/v1/account", "GET",
      json::array({{{"status", 500}, {"body", {{"message", "Account service down"}, {"code", 500}}}}}));
  open();
  EXPECT_EQ(statusText(), "error: Account service down");
  EXPECT_EQ(page()["loading"], false);
  EXPECT_EQ(sandbox->requestCount("/api/notifications"), 0);
}

TEST_F(SettingsPageTest, WithoutAWorkspaceOnlyTheUserScopedPartsShow) {
  email = newAccount();
  signInAs(email);
  // Set by hand because signInWithWorkspace is not used here, and stored() needs it for the user's
  // scope. organisationId stays empty.
  userId = run(app->identity().currentUserId());
  open();
  EXPECT_EQ(page()["workspace"]["linked"], false);
  EXPECT_EQ(page()["agent"]["workspaceScoped"], false);
  // Usage and the action log are not even requested without a workspace.
  EXPECT_EQ(sandbox->requestCount("/api/ai/usage"), 0);
  EXPECT_EQ(sandbox->requestCount("/api/agent/audit"), 0);

  intent("setDefaultMode", {{"value", "chat"}});
  act("saveAgentSettings", json::object(), "/agent/saving"_json_pointer);
  EXPECT_EQ(statusText(), "ok: Agent and AI Feed settings saved.");
  // The step count and the feed switch belong to a workspace, so this save writes the user's own
  // default mode and nothing else.
  EXPECT_EQ(stored("agent_preferences", false), json({{"defaultMode", "chat"}}));
  EXPECT_EQ(sandbox->requestCount("/api/settings"), 3 + 1)
      << "three reads, one write: agent_preferences only";
}

TEST_F(SettingsPageTest, AnEmptyDisplayNameSavesTheEmailsLocalPart) {
  signInWithWorkspace();
  open();
  // Three spaces are trimmed to nothing, which makes the save fall back to the part of the address
  // before the @.
  intent("edit", {{"field", "displayName"}, {"value", "   "}});
  act("saveProfile", json::object(), "/profile/saving"_json_pointer);
  EXPECT_EQ(statusText(), "ok: Profile updated.");
  const auto localPart = email.substr(0, email.find('@'));
  EXPECT_EQ(page()["profile"]["displayName"], localPart);
  // Read from the account service, so it proves the stored name and not just the shown one.
  EXPECT_EQ(run(app->account().getAccount())["name"], localPart);

  intent("edit", {{"field", "displayName"}, {"value", "  Ada Lovelace "}});
  act("saveProfile", json::object(), "/profile/saving"_json_pointer);
  EXPECT_EQ(run(app->account().getAccount())["name"], "Ada Lovelace");
}

// The owner's workspace is shared by both cases, and a new account joins it with the role under
// test. The member's attempt comes first, so the "Owned" that the admin then sees shows that the
// refused rename changed nothing.
TEST_F(SettingsPageTest, ARenameIsAllowedToAdminsAndRefusedWithThePermissionText) {
  signInWithWorkspace("Owned");
  // Kept apart as the one workspace that both accounts join and that is read again at the end.
  const auto workspace = organisationId;
  struct Case {
    std::string role, want;
  };
  for (const auto& c : std::vector<Case>{
           {"member", "error: You do not have permission to rename this workspace. Ask a workspace admin."},
           {"admin", "ok: Workspace updated."},
       }) {
    SCOPED_TRACE(c.role);
    email = newAccount();
    const auto reply =
        sandbox->fetch({"POST",
                        "/__sandbox/member",
                        {{"Content-Type", "application/json"}},
                        json{{"email", email}, {"organisationId", workspace}, {"role", c.role}}.dump()});
    ASSERT_EQ(reply.status, 200) << reply.body;
    signInAs(email);
    open();
    EXPECT_EQ(page()["workspace"]["name"], "Owned");
    // The spaces at both ends are part of the test: the field keeps them as typed, while the
    // stored name at the end is trimmed.
    intent("edit", {{"field", "workspaceName"}, {"value", " Renamed by " + c.role + " "}});
    act("saveWorkspace", json::object(), "/workspace/saving"_json_pointer);
    EXPECT_EQ(statusText(), c.want);
    EXPECT_EQ(page()["workspace"]["name"], " Renamed by " + c.role + " ") << "the edit stays";
  }
  EXPECT_EQ(run(app->account().getDocument("organisations", workspace))["name"], "Renamed by admin");
}

// Both typed texts go into the workspace_context setting in trimmed form, while the organisation's
// document keeps its old name.
TEST_F(SettingsPageTest, TheBusinessContextIsStoredWithTheWorkspaceNameAndItsTime) {
  signInWithWorkspace("Tea House");
  open();
  intent("edit", {{"field", "workspaceName"}, {"value", " Tea House Ltd "}});
  intent("edit", {{"field", "description"}, {"value", "  Loose-leaf tea, sold online.  "}});
  // Shares its busy mark with saveWorkspace, so the action's name alone tells the two saves apart.
  act("saveBusinessContext", json::object(), "/workspace/saving"_json_pointer);
  EXPECT_EQ(statusText(),
            "ok: Business context saved. Tavrel will use it to tailor analysis and suggestions.");
  const auto value = stored("workspace_context", true);
  EXPECT_EQ(value["companyName"], "Tea House Ltd");
  EXPECT_EQ(value["description"], "Loose-leaf tea, sold online.");
  // The exact time is left open; only the closing Z is checked.
  EXPECT_TRUE(value["updatedAt"].get<std::string>().ends_with("Z"));
  EXPECT_EQ(run(app->account().getDocument("organisations", organisationId))["name"], "Tea House")
      << "the name itself is saved by Save workspace only";

  sandbox->script("/api/settings", "POST", kServerError);
  act("saveBusinessContext", json::object(), "/workspace/saving"_json_pointer);
  EXPECT_EQ(statusText(), "error: Broken");
}

TEST_F(SettingsPageTest, TheStepFieldsTypingRuleAndTheSavedRange) {
  signInWithWorkspace();
  open();
  struct Case {
    std::string typed, shown;
    int saved;
  };
  for (const auto& c : std::vector<Case>{
           {"0", "1", 1},
           {"13", "13", 12},
           {"2.6", "2.6", 3},
           {"", "1", 1},
           {"abc", "1", 1},
           {"12.6", "12.6", 12},
           {"2.4", "2.4", 2},
       }) {
    SCOPED_TRACE(c.typed);
    intent("setMaxIterations", {{"value", c.typed}});
    EXPECT_EQ(page()["agent"]["maxIterations"], c.shown);
    act("saveAgentSettings", json::object(), "/agent/saving"_json_pointer);
    EXPECT_EQ(stored("agent_settings", true), json({{"maxIterations", c.saved}}));
    // After the save the field shows the number that was stored, so "13" turns into "12".
    EXPECT_EQ(page()["agent"]["maxIterations"], std::to_string(c.saved));
  }
}

// "density" is a member this page does not edit. Saving the mode has to merge into the stored
// record, or the member would be lost.
TEST_F(SettingsPageTest, SavingAgentSettingsKeepsTheStoredPreferencesMembers) {
  signInWithWorkspace();
  SettingScope userScope{.userId = userId};
  run(setSetting(app->api(), "agent_preferences", {{"defaultMode", "chat"}, {"density", "compact"}},
                 userScope));
  open();
  EXPECT_EQ(page()["agent"]["defaultMode"], "chat");
  intent("setDefaultMode", {{"value", "agent"}});
  intent("setAiFeed", {{"value", false}});
  act("saveAgentSettings", json::object(), "/agent/saving"_json_pointer);
  EXPECT_EQ(stored("agent_preferences", false), json({{"defaultMode", "agent"}, {"density", "compact"}}));
  EXPECT_EQ(stored("ai_feed_enabled", true), false);

  // An empty body gives no message to show, so the status falls back to a text with the code.
  sandbox->script("/api/settings", "POST", json::array({{{"status", 500}, {"bodyText", ""}}}));
  act("saveAgentSettings", json::object(), "/agent/saving"_json_pointer);
  EXPECT_EQ(statusText(), "error: Request failed (500)");
}

// The slice may hold the key only in masked form: four dots and its last four characters.
TEST_F(SettingsPageTest, TheKnowledgeKeyIsNeverPublishedWhole) {
  signInWithWorkspace();
  const std::string key = "app-SECRETKEY-7f3a";
  run(app->account().createDocument("llm_user_settings", "unique()",
                                    json{{"userId", userId},
                                         {"datasetId", "kb-42"},
                                         {"apiKey", key},
                                         {"name", "Tea bot"},
                                         {"maxDocuments", 50}}));
  open();
  const auto& record = page()["keys"]["record"];
  EXPECT_EQ(record["apiKey"], "••••7f3a");
  EXPECT_EQ(record["datasetId"], "kb-42");
  EXPECT_EQ(record["documentLimit"], "50");
  EXPECT_EQ(record["agentName"], "Tea bot");
  // Run first, so the searches below also cover the result that the connection test publishes.
  act("testConnection", json::object(), "/diagnostics/testing"_json_pointer);
  // Searching the whole slice for the middle part also catches a key that was cut short, which the
  // search for the full key would miss.
  EXPECT_THAT(page().dump(), Not(HasSubstr("SECRETKEY")));
  EXPECT_THAT(page().dump(), Not(HasSubstr(key)));
}

TEST_F(SettingsPageTest, TheConnectionTestSaysWhatFailed) {
  signInWithWorkspace();
  open();
  // The result's time is taken from this test clock, which is what lets the comparison below be
  // exact.
  clock.advance(std::chrono::milliseconds(5000));
  struct Case {
    json responses;
    bool ok;
    std::string text;
  };
  // An empty list means no script, so the sandbox's normal answer is used. The 404 shows its code
  // and the server's text. The last reply breaks off after one byte, so it counts as a network
  // failure although its status is 200.
  for (const auto& c : std::vector<Case>{
           {json::array(), true,
            "API reachable and authenticated. Chat, integrations and reports can use it."},
           {json::array({{{"status", 404}, {"body", {{"error", "Not found"}}}}}), false, "404: Not found"},
           {json::array({{{"status", 200}, {"body", json::object()}, {"cutAfterBytes", 1}}}), false,
            "Network/CORS failure. A packaged build must either have its desktop origin on the API's CORS "
            "allowlist "
            "or send its requests through the shell's HTTP service."},
       }) {
    if (!c.responses.empty()) sandbox->script("/api/ai/chat/conversations", "GET", c.responses);
    act("testConnection", json::object(), "/diagnostics/testing"_json_pointer);
    const auto& result = page()["diagnostics"]["result"];
    EXPECT_EQ(result["ok"], c.ok);
    EXPECT_EQ(result["text"], c.text);
    EXPECT_EQ(result["timeMs"], clock.nowMs());
  }
}

TEST_F(SettingsPageTest, RefreshingTheActionLogKeepsTheListOnFailure) {
  signInWithWorkspace();
  open();
  EXPECT_EQ(page()["actions"]["rows"], json::array());
  // Written past the page, which still shows an empty list until it is told to refresh.
  run(app->api().apiPost(
      "/agent/audit",
      json{{"action", "knowledge.document_indexed"}, {"resource", "Price list.pdf"}, {"status", "failed"}}));
  act("refreshActions", json::object(), "/actions/loading"_json_pointer);
  ASSERT_EQ(page()["actions"]["rows"].size(), 1u);
  const auto& row = page()["actions"]["rows"][0];
  // Dots and underscores in the action's name become spaces, and the resource follows after a
  // separator.
  EXPECT_EQ(row["title"], "knowledge document indexed · Price list.pdf");
  EXPECT_EQ(row["summary"], "Completed");
  // The tone follows the entry's status, here "failed"; no summary was posted, so that text is the
  // page's own.
  EXPECT_EQ(row["tone"], "bad");
  EXPECT_FALSE(row["time"].get<std::string>().empty());

  sandbox->script("/api/agent/audit", "GET", json::array({{{"status", 503}, {"body", json::object()}}}));
  act("refreshActions", json::object(), "/actions/loading"_json_pointer);
  EXPECT_EQ(statusText(), "error: Request failed (503)");
  // The failed refresh shows its error, but the row from the good refresh stays.
  EXPECT_EQ(page()["actions"]["rows"].size(), 1u);
}

// Saves through the settings page, then starts the readers of those values anew: the chat page for
// the mode and the preference read for the severity.
TEST_F(SettingsPageTest, TheChatAndTheWatcherReadWhatWasSavedOnTheirNextStart) {
  signInWithWorkspace();
  open();
  intent("setDefaultMode", {{"value", "chat"}});
  act("saveAgentSettings", json::object(), "/agent/saving"_json_pointer);
  act("setPreference", {{"name", "minSeverity"}, {"value", "high"}}, "/notifications/saving"_json_pointer);
  // With the settings page gone, the chat can only learn the mode from the store.
  settings.reset();

  // A harness of its own keeps the chat's slices apart from those of the settings page.
  PageHarness chatView(*app, false);
  Route route;
  ChatPage chat(chatView, route);
  // Falls back to null while the mode is missing, so the wait simply goes on until the chat has
  // read it.
  waitFor([&] { return chatView.slice("page.chat").value("/header/mode"_json_pointer, json()) == "chat"; });
  // The watcher's read of the record.
  const auto preferences = run(readNotificationPreferences(app->api(), userId, organisationId));
  EXPECT_EQ(preferences.minSeverity, "high");
  // Lets work that the chat page still has under way run on before the page and its harness go out
  // of scope.
  for (int i = 0; i < 5; ++i) settle();
}

}  // namespace
}  // namespace tavrel::test
