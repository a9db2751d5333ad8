/*
 * Drives the sign-in, registration and onboarding pages the way a view does: a test sends intents,
 * then reads the state the page published and the moves it asked for. The sandbox plays the
 * account, document and chat services, and a test can script replies on one path to make a step
 * fail. Replies arrive later, so tests wait for busy to clear, for a message count or for a move
 * before they check results; what is checked straight after an intent must already hold when the
 * intent returns.
 */
#include <gtest/gtest.h>

#include "core/pages/onboarding/onboarding_page.hpp"
#include "core/pages/registration/registration_page.hpp"
#include "core/pages/sign_in/sign_in_page.hpp"
#include "core/services/setting_documents.hpp"
#include "tests/integration/entry_fixture.hpp"

namespace tavrel::test {
namespace {

using namespace std::chrono_literals;
using Move = std::pair<std::string, bool>;

struct AccountEntryTest : EntryFixture {
  // The view's callback of the widget on screen.
  static json widgetCallback(const json& page, const json& token) {
    // The generation comes from the page state passed in, so a caller has to read that state again
    // after the widget was replaced. A null token is how the widget reports expiry.
    return {{"generation", page["humanCheck"]["generation"]}, {"token", token}};
  }
};

TEST_F(AccountEntryTest, SignInGoesToTheChatOrToOnboarding) {
  const auto newcomer = newAccount();
  struct Case {
    const char* name;
    std::string email;
    std::function<void()> arrange;
    std::string destination;
  };
  for (const auto& [name, email, arrange, destination] : std::initializer_list<Case>{
           {"member", sandbox->demoEmail(), [] {}, "/"},
           {"no membership", newcomer, [] {}, "/onboarding"},
           {"membership list fails", sandbox->demoEmail(),
            [&] {
              sandbox->script(documentsPath("user_organisations"), "GET",
                              json::array({{{"status", 503}, {"bodyText", "down"}}}));
            },
            "/"},  // not knowing is not "no workspace": the guard there shows the failure
       }) {
    SCOPED_TRACE(name);
    // An open session would make the page move on by itself, so each case starts signed out.
    signOut();
    PageHarness view(*app, false);
    SignInPage page(view);
    settle();
    // Arranged after the page has settled, so that opening the page can't use up the scripted
    // failure meant for the submission.
    arrange();
    const auto password = email == sandbox->demoEmail() ? sandbox->demoPassword() : std::string(kPassword);
    page.onIntent("submit", {{"email", email}, {"password", password}});
    // Checked before any waiting: the page must show that it is working as soon as the intent
    // returns, not when the reply comes.
    EXPECT_EQ(view.slice("page.signIn")["submitText"], "Please wait...");
    waitFor([&] { return !view.moves.empty(); });
    EXPECT_EQ(view.moves, (std::vector<Move>{{destination, false}}));
    EXPECT_EQ(view.slice("page.signIn")["busy"], false);
  }
}

// Runs on both kinds of host. On the web host a submission without a token is turned down first,
// with its own message and without staying busy; after that both hosts go through the same wrong
// password.
TEST_F(AccountEntryTest, AFailedSignInShowsTheReasonAndPutsAFreshCheckOnScreen) {
  for (bool webHost : {false, true}) {
    SCOPED_TRACE(webHost ? "web host" : "desktop");
    PageHarness view(*app, webHost);
    SignInPage page(view);
    const auto shown = [&] { return view.slice("page.signIn"); };
    EXPECT_EQ(shown()["humanCheck"]["verified"], !webHost);  // the desktop widget reports at once
    const json credentials{{"email", sandbox->demoEmail()}, {"password", "wrong-password"}};
    if (webHost) {
      page.onIntent("submit", credentials);
      EXPECT_EQ(shown()["error"], "Please complete the CAPTCHA verification.");
      EXPECT_EQ(shown()["busy"], false);
      page.onIntent("humanCheck", widgetCallback(shown(), humanCheckToken()));
    }
    // Read after the token was accepted, so the increase of one below belongs to the failed
    // sign-in alone.
    const auto generation = shown()["humanCheck"]["generation"];
    // The sandbox serves both rounds of the loop, so the count is compared with a baseline instead
    // of a fixed number.
    const auto sessions = sandbox->requestCount("/v1/account/sessions/email");
    page.onIntent("submit", credentials);
    waitFor([&] { return shown()["busy"] == false; });
    EXPECT_EQ(sandbox->requestCount("/v1/account/sessions/email"), sessions + 1);
    EXPECT_EQ(shown()["error"], "Invalid credentials. Please check the email and password.");
    EXPECT_EQ(shown()["humanCheck"]["generation"], generation.get<int>() + 1);
    // The replaced widget starts over: the desktop one is verified again at once, the web one
    // waits for a new token.
    EXPECT_EQ(shown()["humanCheck"]["verified"], !webHost);
    EXPECT_TRUE(view.moves.empty());
  }
}

// A callback counts only when its generation is the one on screen. The same kind of token is
// ignored under the next generation, accepted under the current one, and withdrawn again by a null
// token.
TEST_F(AccountEntryTest, TokensOfAReplacedOrExpiredWidgetDoNotCount) {
  PageHarness view(*app, true);
  SignInPage page(view);
  const auto shown = [&] { return view.slice("page.signIn"); };
  auto callback = widgetCallback(shown(), humanCheckToken());
  callback["generation"] = callback["generation"].get<int>() + 1;  // a widget that is not on screen
  page.onIntent("humanCheck", callback);
  EXPECT_EQ(shown()["humanCheck"]["verified"], false);
  page.onIntent("humanCheck", widgetCallback(shown(), humanCheckToken()));
  EXPECT_EQ(shown()["humanCheck"]["verified"], true);
  page.onIntent("humanCheck", widgetCallback(shown(), nullptr));  // expired
  EXPECT_EQ(shown()["humanCheck"]["verified"], false);
}

// One page goes through three submissions, each with a token of its own: a refused token, a
// success, and an address that is already taken.
TEST_F(AccountEntryTest, CreatingAnAccountRegistersItAndSignsIn) {
  PageHarness view(*app, true);
  SignInPage page(view);
  const auto shown = [&] { return view.slice("page.signIn"); };
  page.onIntent("switchMode", json::object());
  EXPECT_EQ(shown()["title"], "Create account");
  EXPECT_EQ(shown()["subtitle"], "Get started with Tavrel");
  EXPECT_EQ(shown()["switchText"], "Already have an account? Sign in");

  // A token the service refuses fails like any other refusal.
  page.onIntent("humanCheck", widgetCallback(shown(), "forged-token"));
  // The name and organisation are left empty on purpose: the account then takes the address as its
  // name, capital letter included, and no membership is written.
  const json form{{"email", "Solo@tavrel.test"}, {"password", kPassword}, {"name", ""}, {"organisation", ""}};
  page.onIntent("submit", form);
  // This wait works because submit turns busy on before it returns; otherwise it could pass on the
  // state from before the submission.
  waitFor([&] { return shown()["busy"] == false; });
  EXPECT_EQ(shown()["error"], "CAPTCHA verification failed. Please try again.");
  EXPECT_EQ(shown()["humanCheck"]["verified"], false);

  page.onIntent("humanCheck", widgetCallback(shown(), humanCheckToken()));
  page.onIntent("submit", form);
  waitFor([&] { return !view.moves.empty(); });
  EXPECT_EQ(view.moves, (std::vector<Move>{{"/", false}}));
  EXPECT_EQ(run(app->account().getAccount())["name"], "Solo@tavrel.test");
  EXPECT_TRUE(documentsOf("user_organisations").empty());  // the workspace comes with onboarding

  // The same address again: the service's own message.
  page.onIntent("humanCheck", widgetCallback(shown(), humanCheckToken()));
  page.onIntent("submit", form);
  waitFor([&] { return shown()["busy"] == false; });
  EXPECT_EQ(shown()["error"], "A user with the same id, email, or phone already exists in this project.");
}

TEST_F(AccountEntryTest, OpeningSignInWithASessionGoesToTheChat) {
  signIn(*app);
  PageHarness view(*app, false);
  SignInPage page(view);
  // No intent is sent: opening the page with a session is enough to cause the move.
  waitFor([&] { return !view.moves.empty(); });
  EXPECT_EQ(view.moves, (std::vector<Move>{{"/", true}}));
}

// Walks through the whole conversation: greeting, name, organisation, address and password. Each
// answer adds two messages, so the list grows from one to nine and the person's answers stand at
// 1, 3, 5 and 7.
TEST_F(AccountEntryTest, TheRegistrationConversationCreatesTheAccountAndSignsIn) {
  PageHarness view(*app, false);
  RegistrationPage page(view);
  const auto shown = [&] { return view.slice("page.registration"); };
  EXPECT_EQ(shown()["overlay"], false);  // the desktop shows no check and starts at once
  waitFor([&] { return shown()["messages"].size() == 1; });
  EXPECT_EQ(shown()["messages"][0]["role"], "agent");
  EXPECT_EQ(shown()["input"]["placeholder"], "Type your answer…");

  // The process id keeps the address apart from that of another test process.
  const auto email = "talk-" + std::to_string(getpid()) + "@tavrel.test";
  const std::string password = "twenty-characters-pw";
  for (const auto& answer : {std::string("  Ann  "), std::string("Acme"), email, password}) {
    const auto count = shown()["messages"].size();
    page.onIntent("send", {{"text", answer}});
    EXPECT_EQ(shown()["busy"], true);
    EXPECT_EQ(shown()["input"]["disabled"], true);
    waitFor([&] { return shown()["busy"] == false; });
    // Stops the test here, since a missing reply would make the next answer go to the wrong
    // question.
    ASSERT_EQ(shown()["messages"].size(), count + 2) << shown()["error"];
    // The field has to be masked as soon as the address is accepted, before the password is typed.
    if (answer == email) {
      EXPECT_EQ(shown()["input"]["masked"], true);
      EXPECT_EQ(shown()["input"]["placeholder"], "Password (at least 8 characters)");
    }
  }
  const auto messages = shown()["messages"];
  EXPECT_EQ(messages[1]["text"], "Ann");
  // The message shows a mask with fewer characters than the twenty of the password, so neither the
  // password nor its length appears in the conversation.
  EXPECT_EQ(messages[7]["text"], "••••••••••••");
  EXPECT_EQ(shown()["registration"], (json{{"email", email}, {"organisationName", "Acme"}}));
  EXPECT_EQ(shown()["input"]["placeholder"], "Registration complete");
  EXPECT_EQ(shown()["input"]["disabled"], true);

  page.onIntent("send", {{"text", "more"}});  // nothing is sent after the registration
  EXPECT_EQ(shown()["messages"].size(), messages.size());
  EXPECT_TRUE(view.moves.empty());
  // Pins the delay to exactly 1200 ms: nothing moves at 1199, and one more millisecond releases
  // it. Settling in between gives a move that came too early the chance to show up.
  clock.advance(1199ms);
  settle();
  EXPECT_TRUE(view.moves.empty());
  clock.advance(1ms);
  waitFor([&] { return !view.moves.empty(); });
  EXPECT_EQ(view.moves, (std::vector<Move>{{"/", true}}));
  EXPECT_EQ(run(app->account().getAccount())["email"], email);
  // Unlike account creation on the sign-in page, the conversation also creates the membership.
  EXPECT_EQ(documentsOf("user_organisations").size(), 1u);
}

TEST_F(AccountEntryTest, OnAWebHostTheConversationWaitsForTheCheck) {
  PageHarness view(*app, true);
  RegistrationPage page(view);
  const auto shown = [&] { return view.slice("page.registration"); };
  settle();
  EXPECT_EQ(shown()["overlay"], true);
  // The conversation must not even be requested before the check has passed.
  EXPECT_EQ(sandbox->requestCount("/api/onboarding/chat"), 0);
  page.onIntent("humanCheck", widgetCallback(shown(), nullptr));  // expired while the overlay is shown
  EXPECT_EQ(shown()["overlay"], true);

  // A start that fails brings the overlay back with a fresh widget and the reason.
  sandbox->script("/api/onboarding/chat", "POST",
                  json::array({{{"status", 503}, {"body", {{"error", "Registration is paused"}}}}}));
  const auto generation = shown()["humanCheck"]["generation"].get<int>();
  page.onIntent("humanCheck", widgetCallback(shown(), humanCheckToken()));
  // The overlay goes as soon as the token is accepted, before the start request is answered; the
  // failure then brings it back.
  EXPECT_EQ(shown()["overlay"], false);
  waitFor([&] { return shown()["overlay"] == true; });
  EXPECT_EQ(shown()["error"], "Registration is paused");
  EXPECT_EQ(shown()["humanCheck"]["generation"], generation + 1);

  page.onIntent("humanCheck", widgetCallback(shown(), humanCheckToken()));
  waitFor([&] { return shown()["messages"].size() == 1; });
  EXPECT_EQ(shown()["overlay"], false);
  // One request for the failed start and one for the start that worked.
  EXPECT_EQ(sandbox->requestCount("/api/onboarding/chat"), 2);
  page.onIntent("humanCheck", widgetCallback(shown(), nullptr));  // once started the check is over
  EXPECT_EQ(shown()["overlay"], false);
}

// A failed answer leaves the person's message in the list, making two with the greeting. Sending
// it again adds the message once more together with a reply, which makes four, and clears the
// error.
TEST_F(AccountEntryTest, ARefusedAnswerKeepsTheConversation) {
  PageHarness view(*app, false);
  RegistrationPage page(view);
  const auto shown = [&] { return view.slice("page.registration"); };
  waitFor([&] { return shown()["messages"].size() == 1; });
  // Scripted only after the greeting has arrived, so the failure hits the answer and not the start
  // of the conversation.
  sandbox->script("/api/onboarding/chat", "POST", json::array({{{"status", 500}, {"bodyText", "oops"}}}));
  page.onIntent("send", {{"text", "Ann"}});
  waitFor([&] { return shown()["busy"] == false; });
  EXPECT_EQ(shown()["error"], "Request failed (500)");
  EXPECT_EQ(shown()["messages"].size(), 2u);
  page.onIntent("send", {{"text", "   "}});  // blank: nothing happens
  EXPECT_EQ(shown()["messages"].size(), 2u);
  page.onIntent("send", {{"text", "Ann"}});
  waitFor([&] { return shown()["busy"] == false; });
  EXPECT_EQ(shown()["error"], nullptr);
  EXPECT_EQ(shown()["messages"].size(), 4u);
}

// Follows the two steps to the end and then reads back the membership, the organisation and the
// context setting, which have to agree on the organisation id. Both texts are stored without their
// outer spaces.
TEST_F(AccountEntryTest, OnboardingCreatesTheWorkspaceAndItsContext) {
  signInAs(newAccount());
  PageHarness view(*app, false);
  OnboardingPage page(view);
  const auto shown = [&] { return view.slice("page.onboarding"); };
  // A name of spaces only keeps the page on step 1.
  page.onIntent("continue", {{"companyName", "   "}});
  EXPECT_EQ(shown()["step"], 1);
  page.onIntent("continue", {{"companyName", "  Acme Widgets "}});
  EXPECT_EQ(shown()["step"], 2);
  page.onIntent("getStarted", {{"description", " We sell widgets. "}});
  EXPECT_EQ(shown()["buttonText"], "Creating...");
  waitFor([&] { return !view.moves.empty(); });
  EXPECT_EQ(view.moves, (std::vector<Move>{{"/", false}}));

  const auto account = run(app->account().getAccount());
  const auto memberships = documentsOf("user_organisations");
  ASSERT_EQ(memberships.size(), 1u);
  const auto& member = memberships[0];
  EXPECT_EQ(member["user_id"], account["$id"]);
  EXPECT_EQ(member["organisation_name"], "Acme Widgets");
  EXPECT_EQ(member["role"], "owner");
  // The time comes from the fixture's clock, which this test doesn't advance, so the exact text
  // can be compared.
  EXPECT_EQ(member["created_at"], "2026-01-01T00:00:00.000Z");
  const auto organisationId = member["organisation_id"].get<std::string>();
  EXPECT_EQ(organisationId.size(), 20u);
  const auto organisation = run(app->account().getDocument("organisations", organisationId));
  EXPECT_EQ(organisation["name"], "Acme Widgets");
  EXPECT_EQ(organisation["email"], account["email"]);
  EXPECT_EQ(organisation["plan"], "free");
  EXPECT_EQ(organisation["status"], "active");
  const auto context = run(getSetting(app->api(), "workspace_context", {.organisationId = organisationId}));
  EXPECT_EQ(context, (json{{"companyName", "Acme Widgets"},
                           {"description", "We sell widgets."},
                           {"updatedAt", "2026-01-01T00:00:00.000Z"}}));
  // The running app must find the new workspace without a restart or a new sign-in.
  EXPECT_EQ(run(app->identity().organisationIdOf()), organisationId);
}

TEST_F(AccountEntryTest, OnboardingWithAMembershipOnlyUpdatesTheContext) {
  signIn(*app);
  // The demo account has a membership, so the optional holds a value.
  const auto organisationId = *run(app->identity().organisationIdOf());
  PageHarness view(*app, false);
  OnboardingPage page(view);
  page.onIntent("continue", {{"companyName", "Demo"}});
  page.onIntent("getStarted", {{"description", "Demo data"}});
  waitFor([&] { return !view.moves.empty(); });
  // No request of any kind went to the organisations path, so a second workspace can't have been
  // created.
  EXPECT_EQ(sandbox->requestCount(documentsPath("organisations")), 0);
  EXPECT_EQ(
      run(getSetting(app->api(), "workspace_context", {.organisationId = organisationId}))["description"],
      "Demo data");
}

TEST_F(AccountEntryTest, OnboardingWithoutASessionShowsTheServicesMessage) {
  PageHarness view(*app, false);
  OnboardingPage page(view);
  page.onIntent("continue", {{"companyName", "Acme"}});
  page.onIntent("getStarted", {{"description", "Widgets"}});
  waitFor([&] { return view.slice("page.onboarding")["busy"] == false; });
  EXPECT_EQ(view.slice("page.onboarding")["error"], "User (role: guests) missing scope (account)");
  // The page stays on the description step after the failure, with busy off again.
  EXPECT_EQ(view.slice("page.onboarding")["step"], 2);
  EXPECT_TRUE(view.moves.empty());
}

}  // namespace
}  // namespace tavrel::test
