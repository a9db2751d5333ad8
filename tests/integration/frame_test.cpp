#include "core/frame/frame.hpp"

#include <gtest/gtest.h>

#include "core/app/window.hpp"
#include "core/frame/access_guard.hpp"
#include "core/services/account_service.hpp"
#include "tests/integration/entry_fixture.hpp"

namespace tavrel::test {
namespace {

using namespace std::chrono_literals;
using FrameTest = EntryFixture;

TEST_F(FrameTest, TheGuardLetsInOnlyMembersOfAWorkspace) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    AccessState want;
  };
  const auto failing = json::array({{{"status", 500}, {"bodyText", "down"}}});
  for (const auto& [name, arrange, want] : std::initializer_list<Case>{
           {"guest", [] {}, AccessState::Guest},
           {"member", [&] { signIn(*app); }, AccessState::Authed},
           {"no membership", [&] { signInAs(newAccount()); }, AccessState::NoOrganisation},
           {"membership list fails",
            [&] {
              signIn(*app);
              sandbox->script(documentsPath("user_organisations"), "GET", failing);
            },
            AccessState::Failed},
           {"account fails",
            [&] {
              signIn(*app);
              sandbox->script("/v1/account", "GET", failing);
            },
            AccessState::Failed},
           {"account refused",
            [&] {
              signIn(*app);
              sandbox->script("/v1/account", "GET",
                              json::array({{{"status", 401},
                                            {"body",
                                             {{"message", "User (role: guests) missing scope (account)"},
                                              {"code", 401},
                                              {"type", "general_unauthorized_scope"}}}}}));
            },
            AccessState::Guest},
       }) {
    SCOPED_TRACE(name);
    signOut();
    arrange();
    PageHarness view(*app, false);
    std::optional<AccessState> decided;
    AccessGuard guard(view, [&](AccessState state) { decided = state; });
    EXPECT_EQ(guard.state(), AccessState::Loading);
    waitFor([&] { return decided.has_value(); });
    EXPECT_EQ(decided, want);
    EXPECT_EQ(guard.state(), want);
  }
}

TEST_F(FrameTest, TheFrameShowsNothingUntilTheAccountIsConfirmed) {
  signIn(*app);
  PageHarness view(*app, false);
  Frame frame(view, resolveRoute("/feed"));
  EXPECT_EQ(view.slice("frame"), (json{{"page", nullptr}, {"chrome", nullptr}}));
  waitFor([&] { return frame.ready(); });
  const auto& shown = view.slice("frame");
  EXPECT_EQ(shown["page"], "insights");
  EXPECT_EQ(shown["chrome"]["billingUrl"], sandbox->env("TAVREL_PORTAL_URL") + "/account");
  std::vector<std::string> active;
  for (const auto& item : shown["chrome"]["nav"])
    if (item["active"] == true) active.push_back(item["route"]);
  EXPECT_EQ(active, std::vector<std::string>{"/feed"});
  frame.setUnreadInsights(10);  // from the insight watcher
  EXPECT_EQ(view.slice("frame")["chrome"]["bell"], (json{{"label", "10 unread insights"}, {"badge", "9+"}}));
  EXPECT_EQ(view.slice("frame")["chrome"]["nav"][1]["badge"], "10");

  // Without a session the frame sends the user to sign in.
  signOut();
  PageHarness other(*app, false);
  Frame signedOut(other, resolveRoute("/"));
  waitFor([&] { return !other.moves.empty(); });
  EXPECT_EQ(other.moves.front().first, "/auth");
  EXPECT_FALSE(signedOut.ready());
}

TEST_F(FrameTest, TheMeterPollsEvery20SecondsAndKeepsTheLastGoodRecord) {
  signIn(*app);
  setUsage({{"tokensUsed", 1500},
            {"tokenLimit", 10000},
            {"percentage", 15},
            {"throttled", false},
            {"accountType", "free"}});
  PageHarness view(*app, false);
  Frame frame(view, resolveRoute("/"));
  const auto meter = [&] {
    const auto& chrome = view.slice("frame")["chrome"];
    return chrome.is_object() ? chrome.value("meter", json()) : json();
  };
  waitFor([&] { return meter().is_object(); });
  // Beside the meter's wait, the insight watcher's after its first poll.
  waitFor([&] { return clock.sleepers() == 2; });
  EXPECT_EQ(meter()["tokensText"], "2K / 10K tokens");
  EXPECT_EQ(meter()["badgeTooltip"], "1,500 of 10,000 monthly AI tokens used. Open plans and billing.");
  EXPECT_EQ(sandbox->requestCount("/api/ai/usage"), 1);

  setUsage({{"tokensUsed", 9500}, {"tokenLimit", 10000}, {"percentage", 95}, {"accountType", "pro"}});
  clock.advance(19999ms);
  settle();
  EXPECT_EQ(sandbox->requestCount("/api/ai/usage"), 1);
  clock.advance(1ms);
  waitFor([&] { return meter()["level"] == "critical"; });
  EXPECT_EQ(meter()["notice"], "Almost at the monthly AI limit");
  EXPECT_EQ(meter()["linkText"], "Manage plan");

  // A refused load and a malformed answer both keep what is shown.
  for (const auto& response : {json{{"status", 500}, {"body", {{"error", "Usage is down"}}}},
                               json{{"status", 200}, {"body", json::array({1, 2})}}}) {
    sandbox->script("/api/ai/usage", "GET", json::array({response}));
    const auto before = sandbox->requestCount("/api/ai/usage");
    clock.advance(20000ms);
    waitFor([&] { return sandbox->requestCount("/api/ai/usage") == before + 1; });
    waitFor([&] { return clock.sleepers() == 2; });  // the meter waits for its next load again
    EXPECT_EQ(meter()["level"], "critical");
  }

  // A limit of 0 hides the meter.
  setUsage({{"tokensUsed", 5}, {"tokenLimit", 0}, {"percentage", 0}});
  clock.advance(20000ms);
  waitFor([&] { return meter().is_null(); });
}

TEST_F(FrameTest, EachFormOfTheMeterRunsItsOwnWhileOnScreen) {
  signIn(*app);
  PageHarness view(*app, false);
  auto frame = std::make_unique<Frame>(view, resolveRoute("/"));
  waitFor([&] { return sandbox->requestCount("/api/ai/usage") == 1; });
  view.narrow = true;  // the compact form comes on screen and loads at once
  frame->layoutChanged();
  waitFor([&] { return sandbox->requestCount("/api/ai/usage") == 2; });
  // Only the form on screen waits for its next load (beside the insight watcher's wait).
  waitFor([&] { return clock.sleepers() == 2; });
  clock.advance(20000ms);
  waitFor([&] { return sandbox->requestCount("/api/ai/usage") == 3; });

  frame.reset();  // off screen: no more loads
  settle();
  clock.advance(60000ms);
  settle();
  EXPECT_EQ(sandbox->requestCount("/api/ai/usage"), 3);
  EXPECT_EQ(clock.sleepers(), 0u);
}

TEST_F(FrameTest, SignOutEndsTheSessionEvenWhenTheServiceRefuses) {
  for (bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refused" : "accepted");
    signIn(*app);
    PageHarness view(*app, false);
    Frame frame(view, resolveRoute("/"));
    // Ready, and the insight watcher has read who is signed in.
    waitFor(
        [&] { return frame.ready() && frame.insightWatcher()->state() != InsightWatcher::State::Starting; });
    ASSERT_FALSE(run(app->identity().currentUserId()).empty());
    if (refused)
      sandbox->script(
          "/v1/account/sessions/current", "DELETE",
          json::array({{{"status", 500}, {"body", {{"message", "Server Error"}, {"code", 500}}}}}));
    frame.onIntent("signOut", json::object());
    waitFor([&] { return !view.moves.empty(); });
    EXPECT_EQ(view.moves.back(), (std::pair<std::string, bool>{"/auth", false}));
    // The identity cache and the stored session were emptied: nobody is signed in any more, and
    // the desktop knows it without asking.
    EXPECT_FALSE(credentials.load(AccountService::kFallbackName));
    const auto asked = sandbox->requestCount("/v1/account");
    EXPECT_TRUE(run(app->identity().currentUserId()).empty());
    EXPECT_EQ(sandbox->requestCount("/v1/account"), asked);
  }
}

// The view's end of a window: applies what the core sends as a browser would, on its own turn:
// keeps and acknowledges states, follows moves of the route.
struct ViewDouble final : ViewChannel {
  explicit ViewDouble(asio::io_context& io) : io(io) {}
  void post(std::string text) override {
    asio::post(io, [this, message = json::parse(text)] { apply(message); });
  }
  void apply(const json& message) {
    if (!window) return;  // closed
    const auto type = message.value("type", "");
    if (type == "state") {
      slices[message["slice"]] = message["value"];
      window->receive(json{{"type", "ack"}, {"slice", message["slice"]}}.dump());
    } else if (type == "navigate") {
      moves.push_back(message["route"]);
      open(message["route"]);
    }
  }
  // The address as the view's router splits it: the path, and the query's values decoded.
  void open(const std::string& address) {
    const auto mark = address.find('?');
    json query = json::object();
    if (mark != std::string::npos) {
      auto rest = address.substr(mark + 1);
      const auto equals = rest.find('=');
      query[rest.substr(0, equals)] = decoded(rest.substr(equals + 1));
    }
    window->receive(json{{"type", "route"}, {"path", address.substr(0, mark)}, {"query", query}}.dump());
  }
  static std::string decoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
      if (text[i] == '%' && i + 2 < text.size()) {
        out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        out += text[i];
      }
    return out;
  }
  json frame() { return slices["frame"]; }

  asio::io_context& io;
  Window* window = nullptr;
  std::map<std::string, json> slices;
  std::vector<std::string> moves;
};

struct WindowTest : EntryFixture {
  void SetUp() override {
    EntryFixture::SetUp();
    window = Window::open(*app, view, HostKind::Desktop);
    view.window = window.get();
    window->receive(R"({"type":"hello","locale":"en-US","sizeClass":"wide","location":{"scheme":"tavrel"}})");
  }
  void TearDown() override {
    window.reset();
    view.window = nullptr;
    runReady(io);  // the closed window goes once its cancelled tasks have ended
    EntryFixture::TearDown();
  }
  ViewDouble view{io};
  Window::Ptr window;
};

TEST_F(WindowTest, GuestsLandOnSignInAndUsersWithoutWorkspaceOnOnboarding) {
  struct Case {
    const char* route;
    bool signedIn;
    bool member;
    std::vector<std::string> moves;
    const char* page;
  };
  for (const auto& [route, signedIn, member, moves, page] : std::initializer_list<Case>{
           {"/feed", false, false, {"/auth?next=%2Ffeed"}, "signIn"},
           {"/nowhere", false, false, {"/", "/auth"}, "signIn"},
           {"/settings", true, false, {"/onboarding"}, "onboarding"},
           {"/reports", true, true, {}, "reports"},
       }) {
    SCOPED_TRACE(route);
    signOut();
    if (signedIn) member ? signIn(*app) : signInAs(newAccount());
    view.moves.clear();
    view.open("/register");  // from a page outside the guard
    waitFor([&] { return view.frame()["page"] == "registration"; });
    view.open(route);
    waitFor([&] { return view.frame()["page"] == page; });
    EXPECT_EQ(view.moves, moves);
  }
}

TEST_F(WindowTest, ComingBackToTheWindowTellsThePageOnScreenOnce) {
  signIn(*app);
  view.open("/sessions");
  const auto loaded = [&] {
    return view.slices["page.history"].is_object() && view.slices["page.history"]["loading"] == false;
  };
  waitFor(loaded);
  const auto lists = [&] { return sandbox->requestCount("/api/ai/chat/conversations"); };
  const auto before = lists();
  window->receive(R"({"type":"visibility","visible":false})");
  window->receive(R"({"type":"focus","focused":false})");
  runReady(io);
  EXPECT_EQ(lists(), before);
  window->receive(R"({"type":"visibility","visible":true})");
  window->receive(R"({"type":"focus","focused":true})");
  waitFor([&] { return lists() == before + 1 && loaded(); });
  runReady(io);
  EXPECT_EQ(lists(), before + 1);
  window->receive(R"({"type":"focus","focused":true})");
  waitFor([&] { return lists() == before + 2 && loaded(); });
}

TEST_F(WindowTest, AFailedLookupShowsTheFailureAndARetryInsteadOfOnboarding) {
  signIn(*app);
  sandbox->script(documentsPath("user_organisations"), "GET",
                  json::array({{{"status", 500},
                                {"body",
                                 {{"message", "Server Error"},
                                  {"code", 500},
                                  {"type", "general_unknown"},
                                  {"version", "1.5.7"}}}}}));
  view.open("/settings");
  waitFor([&] { return view.frame()["accessFailure"].is_object(); });
  EXPECT_EQ(view.frame()["accessFailure"], (json{{"text", "Your workspace could not be loaded."},
                                                 {"detail", "Server Error"},
                                                 {"retryText", "Try again"}}));
  EXPECT_EQ(view.frame()["page"], nullptr);
  EXPECT_TRUE(view.moves.empty()) << "neither onboarding nor sign-in";

  window->receive(R"({"type":"intent","page":"frame","name":"retryAccess","args":{}})");
  waitFor([&] { return view.frame()["page"] == "settings"; });
  EXPECT_TRUE(view.frame()["chrome"].is_object());
  EXPECT_FALSE(view.frame().contains("accessFailure"));
  EXPECT_TRUE(view.moves.empty());
}

TEST_F(WindowTest, AFrameThatCannotConfirmTheAccountShowsTheFailureInsteadOfSigningOut) {
  signIn(*app);
  const auto account = run(app->account().getAccount());
  // The guard's read passes; the frame's own read right after it fails.
  sandbox->script("/v1/account", "GET",
                  json::array({{{"status", 200}, {"body", account}},
                               {{"status", 503},
                                {"body",
                                 {{"message", "Service Unavailable"},
                                  {"code", 503},
                                  {"type", "general_server_error"},
                                  {"version", "1.5.7"}}}}}));
  view.open("/sessions");
  waitFor([&] { return view.frame()["accessFailure"].is_object(); });
  EXPECT_EQ(view.frame()["accessFailure"]["detail"], "Service Unavailable");
  EXPECT_EQ(view.frame()["page"], nullptr);
  EXPECT_TRUE(view.moves.empty()) << "the user stays signed in";

  window->receive(R"({"type":"intent","page":"frame","name":"retryAccess","args":{}})");
  waitFor([&] { return view.frame()["page"] == "history"; });
  EXPECT_TRUE(view.frame()["chrome"].is_object());
  EXPECT_TRUE(view.moves.empty());
}

TEST_F(WindowTest, AGuestWhoSignsInReturnsToTheAddressTheyAskedFor) {
  signOut();
  view.open("/c/abc");
  waitFor([&] { return view.frame()["page"] == "signIn"; });
  EXPECT_EQ(view.moves, std::vector<std::string>{"/auth?next=%2Fc%2Fabc"});
  window->receive(json{{"type", "intent"},
                       {"page", "signIn"},
                       {"name", "submit"},
                       {"args", {{"email", sandbox->demoEmail()}, {"password", sandbox->demoPassword()}}}}
                      .dump());
  waitFor([&] { return view.frame()["page"] == "chat"; });
  EXPECT_EQ(view.moves, (std::vector<std::string>{"/auth?next=%2Fc%2Fabc", "/c/abc"}));
  // The page tries to load that conversation (unknown here); its answer comes before the window goes.
  waitFor([&] { return !view.slices["page.chat"].value("notice", "").empty(); });
}

TEST_F(WindowTest, MovingBetweenGuardedPagesKeepsTheGuardAndTheFrame) {
  signIn(*app);
  // Not from the chat: it stays while other pages are shown, so its own opening reads (the
  // workspace's sources) may still be under way and would count here.
  view.open("/feed");
  waitFor([&] { return view.frame()["chrome"].is_object() && view.frame()["chrome"]["meter"].is_object(); });
  // The feed page and the insight watcher each look the membership up before their first read of
  // the insights; until both have read them, a lookup of theirs may still be under way.
  waitFor([&] { return sandbox->requestCount("/api/ai/insights") >= 2; });
  const auto accountRequests = sandbox->requestCount("/v1/account");
  const auto membershipRequests = sandbox->requestCount(documentsPath("user_organisations"));
  for (const char* route : {"/sessions", "/settings", "/reports", "/feed"}) {
    view.open(route);
    waitFor([&] { return view.frame()["page"] == resolveRoute(route).page; });
  }
  EXPECT_EQ(sandbox->requestCount("/v1/account"), accountRequests);
  EXPECT_EQ(sandbox->requestCount(documentsPath("user_organisations")), membershipRequests);

  // Sign-out from the sidebar goes back to the sign-in page.
  window->receive(R"({"type":"intent","page":"frame","name":"signOut","args":{}})");
  waitFor([&] { return view.frame()["page"] == "signIn"; });
  EXPECT_EQ(view.frame()["chrome"], nullptr);
}

TEST_F(WindowTest, AnEarlyCheckIsAppliedOnceTheViewNamesItsRoute) {
  // The guest comes first: the signed-in window's chat still has lookups on their way when it
  // is replaced, and one reaching the sandbox late would count as the guest's.
  for (bool signedIn : {false, true}) {
    SCOPED_TRACE(signedIn ? "signed in" : "guest");
    signOut();
    if (signedIn) signIn(*app);
    // A window as the desktop starts it: the check runs before the view has said anything.
    view.window = nullptr;
    window = Window::open(*app, view, HostKind::Desktop);
    view.window = window.get();
    view.slices.clear();
    view.moves.clear();
    const auto accountRequests = sandbox->requestCount("/v1/account");  // none for a guest
    const auto membershipRequests = sandbox->requestCount(documentsPath("user_organisations"));
    window->checkAccessEarly();
    if (signedIn)
      waitFor(
          [&] { return sandbox->requestCount(documentsPath("user_organisations")) > membershipRequests; });
    settle();
    EXPECT_TRUE(view.slices.empty());
    EXPECT_TRUE(view.moves.empty());
    // Were the check made again, the next membership answer would send the user to onboarding.
    if (signedIn)
      sandbox->script(
          documentsPath("user_organisations"), "GET",
          json::array({{{"status", 200}, {"body", {{"total", 0}, {"documents", json::array()}}}}}));

    window->receive(R"({"type":"hello","locale":"en-US","sizeClass":"wide","location":{"scheme":"tavrel"}})");
    view.open("/");
    waitFor([&] { return view.frame()["page"] == (signedIn ? "chat" : "signIn"); });
    EXPECT_EQ(view.moves, signedIn ? std::vector<std::string>{} : std::vector<std::string>{"/auth"});
    if (!signedIn) {
      EXPECT_EQ(sandbox->requestCount("/v1/account"), accountRequests);
    }
  }
}

TEST_F(WindowTest, AGuardThatLeftTheScreenIgnoresItsAnswer) {
  credentials.save(AccountService::kFallbackName, "{}");  // a stored session the service no longer knows
  sandbox->script(
      "/v1/account", "GET",
      json::array(
          {{{"status", 401}, {"delayMs", 300}, {"body", {{"message", "No session"}, {"code", 401}}}}}));
  view.open("/feed");
  waitFor([&] { return sandbox->requestCount("/v1/account") == 1; });
  view.open("/register");  // the guard leaves before its answer
  waitFor([&] { return view.frame()["page"] == "registration"; });
  waitFor([&] { return view.slices["page.registration"]["messages"].size() == 1; });
  EXPECT_TRUE(view.moves.empty());
}

}  // namespace
}  // namespace tavrel::test
