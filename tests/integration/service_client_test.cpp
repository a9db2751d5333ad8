/*
 * Checks how the API client and the setting functions built on it behave: when a token is fetched
 * or reused, how a 401 is retried, what failures turn into, and how values are written and read
 * back. Tests steer this with two tools: answers queued in the sandbox by path and method, used up
 * one per request before normal service resumes, and a manual clock that ages tokens and fires
 * timeouts without real waiting. Request counts add up within a test, so each expected number
 * includes the calls made earlier in it.
 */
#include <gtest/gtest.h>

#include "core/services/setting_documents.hpp"
#include "tests/integration/core_fixture.hpp"

namespace tavrel::test {
namespace {

using ServiceClientTest = CoreFixture;

TEST_F(ServiceClientTest, ReusesTheTokenUntilItIsFiveMinutesOld) {
  signIn(*app);
  auto& api = app->api();
  run(api.apiGet("/settings"));
  run(api.apiGet("/settings"));
  EXPECT_EQ(sandbox->requestCount("/v1/account/jwts"), 1);
  // One millisecond short of five minutes (300000 ms), so the token fetched by the first call must
  // still serve.
  clock.advance(std::chrono::milliseconds(299999));
  run(api.apiGet("/settings"));
  EXPECT_EQ(sandbox->requestCount("/v1/account/jwts"), 1);
  // The token is now exactly 300000 ms old, which already counts as too old: the limit itself
  // belongs to the expired side.
  clock.advance(std::chrono::milliseconds(1));
  run(api.apiGet("/settings"));
  EXPECT_EQ(sandbox->requestCount("/v1/account/jwts"), 2);
}

TEST_F(ServiceClientTest, TheTokensAgeCountsTheMachinesSleep) {
  signIn(*app);
  auto& api = app->api();
  run(api.apiGet("/settings"));
  EXPECT_EQ(sandbox->requestCount("/v1/account/jwts"), 1);
  // Unlike advance, this lets time pass without firing timers. An age measured with a clock that
  // stops during sleep would still be near zero here, and the token count would stay at 1.
  clock.suspend(std::chrono::hours(1));  // the laptop was closed; no timer ran meanwhile
  run(api.apiGet("/settings"));
  EXPECT_EQ(sandbox->requestCount("/v1/account/jwts"), 2);
}

TEST_F(ServiceClientTest, RetriesA401OnceWithOneFreshToken) {
  signIn(*app);
  auto& api = app->api();
  run(api.apiGet("/settings"));
  // One 401 is queued, so the repeat gets a normal answer. The counts follow: one settings call
  // before, plus the refused one and its repeat, makes 3; the first token plus the fresh one makes
  // 2.
  sandbox->script("/api/settings", "GET",
                  json::array({{{"status", 401}, {"body", {{"error", "Token expired"}}}}}));
  auto answer = run(api.apiGet("/settings"));
  EXPECT_TRUE(answer.contains("documents"));
  EXPECT_EQ(sandbox->requestCount("/v1/account/jwts"), 2);
  EXPECT_EQ(sandbox->requestCount("/api/settings"), 3);

  // Two refusals in a row end the call: 3 earlier requests plus 2 make 5, so there is no third
  // attempt, and the error reported is that of the second answer.
  sandbox->script("/api/settings", "GET",
                  json::array({{{"status", 401}, {"body", {{"error", "Token expired"}}}},
                               {{"status", 401}, {"body", {{"error", "Still expired"}}}}}));
  auto error = apiErrorOf([&] { run(api.apiGet("/settings")); });
  EXPECT_EQ(error.status, 401);
  EXPECT_EQ(error.message, "Still expired");
  EXPECT_EQ(sandbox->requestCount("/api/settings"), 5);
}

TEST_F(ServiceClientTest, TheRetryOnA401SendsTheSameBody) {
  signIn(*app);
  const SettingScope mine{run(app->identity().currentUserId()), std::nullopt};
  // Taken after the user id lookup, so that only the write is measured: one refused POST and one
  // repeat. Reading the value back then proves that the repeat still carried its body.
  const auto before = sandbox->requestCount("/api/settings");
  sandbox->script("/api/settings", "POST",
                  json::array({{{"status", 401}, {"body", {{"error", "Token expired"}}}}}));
  run(setSetting(app->api(), "test_retried", {{"text", "sent twice"}}, mine));
  EXPECT_EQ(sandbox->requestCount("/api/settings"), before + 2);
  EXPECT_EQ(run(getSetting(app->api(), "test_retried", mine)), (json{{"text", "sent twice"}}));
}

TEST_F(ServiceClientTest, ExpiredTokensAreRenewedThroughTheRetry) {
  signIn(*app);
  run(app->api().apiGet("/settings"));
  // The client's clock has not moved, so by its own reckoning the token is still fresh. Only the
  // service's refusal can make it fetch another.
  sandbox->expireJwts();
  EXPECT_NO_THROW(run(app->api().apiGet("/settings")));
}

TEST_F(ServiceClientTest, TurnsErrorBodiesIntoApiErrors) {
  signIn(*app);
  struct Case {
    json response;
    std::string message;
    int status;
    std::optional<std::string> code;
  };
  // The text under error wins over the one under message, and a body that is no JSON object gives
  // a general text with the status. The last row has 299 letters and three é: the result keeps one
  // é, although a cut at 300 bytes would fall inside it, as é takes two bytes in UTF-8.
  for (const auto& c : std::vector<Case>{
           {{{"status", 400}, {"body", {{"message", "x"}}}}, "x", 400, std::nullopt},
           {{{"status", 409}, {"body", {{"error", "e"}, {"message", "m"}, {"code", "conflict"}}}},
            "e",
            409,
            "conflict"},
           {{{"status", 500}, {"bodyText", "<html>oops</html>"}}, "Request failed (500)", 500, std::nullopt},
           {{{"status", 502}, {"bodyText", "{\"error\": \"trunc"}},
            "Request failed (502)",
            502,
            std::nullopt},
           {{{"status", 403}, {"body", json::array({1, 2})}}, "Request failed (403)", 403, std::nullopt},
           // A whole page as the error text is cut, never split inside a character.
           {{{"status", 400}, {"body", {{"error", std::string(1 << 20, 'e')}}}},
            std::string(300, 'e') + "…",
            400,
            std::nullopt},
           {{{"status", 400}, {"body", {{"message", std::string(299, 'm') + "ééé"}}}},
            std::string(299, 'm') + "é…",
            400,
            std::nullopt},
       }) {
    // Only one answer is queued, so a repeated request would get the normal one and raise no
    // error. Passing therefore also shows that these statuses are not retried.
    sandbox->script("/api/settings", "GET", json::array({c.response}));
    auto error = apiErrorOf([&] { run(app->api().apiGet("/settings")); });
    EXPECT_EQ(error.message, c.message) << c.response.dump();
    EXPECT_EQ(error.status, c.status);
    EXPECT_EQ(error.code, c.code);
  }
}

TEST_F(ServiceClientTest, SuccessBodiesThatAreNotJsonGiveAnEmptyRecord) {
  signIn(*app);
  struct Case {
    json response;
    json want;
  };
  // A 204 gives null, which sets it apart from a 200 whose body is empty, cut off or plain text.
  // Those give an empty object, in which a caller looking for "documents" simply finds nothing.
  for (const auto& c : std::vector<Case>{
           {{{"status", 204}}, nullptr},
           {{{"status", 200}, {"bodyText", ""}}, json::object()},
           {{{"status", 200}, {"bodyText", "{\"documents\": ["}}, json::object()},
           {{{"status", 200}, {"bodyText", "plain words"}}, json::object()},
       }) {
    sandbox->script("/api/settings", "GET", json::array({c.response}));
    EXPECT_EQ(run(app->api().apiGet("/settings")), c.want) << c.response.dump();
  }
}

TEST_F(ServiceClientTest, TransportFailuresAreNetworkErrors) {
  signIn(*app);
  const std::string huge(300 * 1024, 'h');
  // The first answer breaks off after 5 bytes, the second has a header of 307200 bytes. Both are
  // scripted as 200, yet the error has status 0, because no usable HTTP answer reached the caller.
  for (const auto& response : std::vector<json>{
           {{"status", 200}, {"body", {{"documents", json::array()}}}, {"cutAfterBytes", 5}},
           {{"status", 200}, {"headers", {{"X-Huge", huge}}}, {"body", json::object()}},
       }) {
    sandbox->script("/api/settings", "GET", json::array({response}));
    auto error = apiErrorOf([&] { run(app->api().apiGet("/settings")); });
    EXPECT_EQ(error.status, 0);
    EXPECT_EQ(error.code, "NETWORK");
    EXPECT_EQ(error.message, "Cannot reach the Tavrel API. Check your connection or the API CORS allowlist.");
  }
}

TEST_F(ServiceClientTest, AnUntrustedCertificateIsSaidToBeOne) {
  auto config = sandboxConfig();
  config.extraCaFile.clear();  // the sandbox's certificate is then not trusted
  // A second App is needed because the changed certificate setting must be there at construction;
  // it shares the loop, credentials and clock with the fixture.
  App untrusting(io, config, credentials, clock);
  auto error = apiErrorOf([&] { run(untrusting.api().apiGet("/settings")); });
  EXPECT_EQ(error.status, 0);
  EXPECT_EQ(error.code, "NETWORK");
  const auto authority = config.apiUrl.substr(8, config.apiUrl.find('/', 8) - 8);
  EXPECT_EQ(error.message,
            "Cannot reach the Tavrel API. The certificate of " + authority + " is not trusted.");
}

// When no token can be created, the settings call ends in a 401 that says nothing about the real
// trouble, so the error of the failed token request is reported in its place.
TEST_F(ServiceClientTest, ATokenThatCouldNotBeCreatedIsTheCauseOfThe401) {
  signIn(*app);
  struct Case {
    json tokenAnswer;
    std::string message;
    int status;
  };
  for (const auto& c : std::vector<Case>{
           {{{"status", 502}, {"bodyText", "<html><body>Bad gateway</body></html>"}},
            "The account service answered with an error page (502)",
            502},
           {{{"status", 503}, {"body", {{"message", "Maintenance"}, {"type", "general_unavailable"}}}},
            "Maintenance",
            503},
       }) {
    // Without this a token kept from earlier could be used, and the scripted token answer would
    // never be met.
    app->api().clearAuthCache();
    // Queued twice because the retry after the 401 asks for a token again; with a single answer
    // that second request would succeed and hide the failure.
    sandbox->script("/v1/account/jwts", "POST", json::array({c.tokenAnswer, c.tokenAnswer}));
    auto error = apiErrorOf([&] { run(app->api().apiGet("/settings")); });
    EXPECT_EQ(error.message, c.message) << c.tokenAnswer.dump();
    EXPECT_EQ(error.status, c.status);
  }
  // Without a session there is no token to blame: the service's own 401 stands.
  MemoryCredentialStore none;
  auto guest = makeApp(none);
  auto error = apiErrorOf([&] { run(guest->api().apiGet("/settings")); });
  EXPECT_EQ(error.status, 401) << error.message;
}

// Over the HTTP service as well: a call the service does not answer within its minute is
// aborted and reads as a timeout, long before the service would have answered.
TEST_F(ServiceClientTest, ACallTheServiceDoesNotAnswerInTimeIsATimeout) {
  signIn(*app);
  auto& api = app->api();
  run(api.apiGet("/settings"));  // the token is at hand
  sandbox->script("/api/settings", "GET",
                  json::array({{{"status", 200}, {"body", json::object()}, {"delayMs", 600000}}}));
  std::optional<ApiError> failure;
  bool done = false;
  // Kept in a named variable because a coroutine made from a lambda reaches its captures through
  // the lambda object, which must therefore live until the coroutine ends.
  auto call = [&]() -> Task<void> {
    try {
      co_await api.apiGet("/settings");
    } catch (const ApiError& e) {
      failure = e;
    }
    done = true;
  };
  asio::co_spawn(io, call(), asio::detached);
  // The clock may only be moved once the call is under way, so that the full minute is measured
  // from its start. The count of 2 is the earlier call plus this one.
  ASSERT_TRUE(runUntil(io, [&] { return sandbox->requestCount("/api/settings") == 2; }));
  clock.advance(std::chrono::milliseconds(59999));
  // Lets handlers that are already due run first; otherwise done would be false merely because
  // nothing had had a chance to set it.
  runReady(io);
  EXPECT_FALSE(done);
  // This completes 60000 ms. The scripted answer is 600000 ms away, so only the timeout can end
  // the call here.
  clock.advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(runUntil(io, [&] { return done; }));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->message, "The Tavrel API did not answer in time. Try again.");
  EXPECT_EQ(failure->status, 0);
  EXPECT_EQ(failure->code, "TIMEOUT");
}

TEST_F(ServiceClientTest, AnUnreachableServiceIsANetworkError) {
  auto config = sandboxConfig();
  config.apiUrl = "https://127.0.0.1:9/api";  // allowed, but nothing listens
  App offline(io, config, credentials, clock);
  auto error = apiErrorOf([&] { run(offline.api().apiGet("/settings")); });
  EXPECT_EQ(error.status, 0);
  EXPECT_EQ(error.code, "NETWORK");
}

TEST_F(ServiceClientTest, SettingsAreWrittenAndReadBack) {
  signIn(*app);
  const auto userId = run(app->identity().currentUserId());
  const SettingScope mine{userId, std::nullopt};
  struct Case {
    const char* key;
    json value;
  };
  // false is in the list because it must come back as itself and not be mistaken for a missing
  // value, which would give "fallback". The record checks that text beyond ASCII survives the
  // round trip.
  for (const auto& [key, value] : std::vector<Case>{
           {"test_list", json::array({1, 2})},
           {"test_false", false},
           {"test_record", {{"mode", "agent"}, {"text", "é ✓"}}},
       }) {
    run(setSetting(app->api(), key, value, mine));
    EXPECT_EQ(run(getSetting(app->api(), key, mine, "fallback")), value) << key;
  }
  // A second write replaces the value instead of adding a document.
  run(setSetting(app->api(), "test_list", json::array({3}), mine));
  EXPECT_EQ(run(getSetting(app->api(), "test_list", mine)), json::array({3}));
  auto documents =
      run(settingsList(app->api(), SettingsFilter{.userId = userId, .settingKey = "test_list"}, true));
  EXPECT_EQ(documents.size(), 1u);
  EXPECT_EQ(run(getSetting(app->api(), "never_written", mine, "fallback")), "fallback");
}

// The 400 is raised before anything is sent, as the count of 0 shows, so it has no service code.
TEST_F(ServiceClientTest, SetSettingWithoutScopeSendsNothing) {
  signIn(*app);
  auto error = apiErrorOf([&] { run(setSetting(app->api(), "k", 1, SettingScope{})); });
  EXPECT_EQ(error.status, 400);
  EXPECT_EQ(error.message, "A user or organisation id is required");
  EXPECT_FALSE(error.code);
  EXPECT_EQ(sandbox->requestCount("/api/settings"), 0);
}

TEST_F(ServiceClientTest, SettingReadsAreLenientUnlessStrict) {
  signIn(*app);
  const auto userId = run(app->identity().currentUserId());
  // The three answers meet the three reads in order. An unreadable value and a failed request both
  // give the fallback, while the last read, with its strict flag set, passes the 500 on as an
  // error.
  sandbox->script("/api/settings", "GET",
                  json::array({{{"status", 200},
                                {"body", {{"documents", json::array({{{"setting_value", "not json"}}})}}}},
                               {{"status", 500}, {"body", {{"error", "down"}}}},
                               {{"status", 500}, {"body", {{"error", "down"}}}}}));
  const SettingScope mine{userId, std::nullopt};
  EXPECT_EQ(run(getSetting(app->api(), "k", mine, "fallback")), "fallback");
  EXPECT_EQ(run(getSetting(app->api(), "k", mine, "fallback")), "fallback");
  auto error = apiErrorOf([&] { run(getSetting(app->api(), "k", mine, "fallback", true)); });
  EXPECT_EQ(error.message, "down");
}

// In contrast to the empty scope, a scope naming another user is sent, and the refusal comes back
// as the service's 403.
TEST_F(ServiceClientTest, AnotherUsersScopeIsRefusedByTheService) {
  signIn(*app);
  auto error = apiErrorOf([&] {
    run(setSetting(app->api(), "k", 1, SettingScope{std::string("someone-else"), std::nullopt}));
  });
  EXPECT_EQ(error.status, 403);
}

}  // namespace
}  // namespace tavrel::test
