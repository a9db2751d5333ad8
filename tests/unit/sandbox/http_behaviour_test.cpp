/*
 * Drives a running sandbox over HTTP to check behaviour that other tests lean on: CORS headers,
 * answers scripted in advance, and data kept across a restart. A test usually queues its script
 * first and then sends requests through `call` or `appwrite`, comparing the replies with what was
 * queued. Scripted answers are used up as matching requests arrive, so the order of requests
 * inside a test matters. The sandbox is shared, and the restart test replaces its running state in
 * the middle of the program.
 */
#include <chrono>
#include <fstream>
#include <future>
#include <sstream>

#include "tests/unit/sandbox/sandbox_fixture.hpp"

namespace tavrel::test {
namespace {

TEST_F(SandboxTest, AnswersCorsForTheDesktopViewOnly) {
  struct Case {
    std::string origin;
    bool allowed;
  };
  // One of the six origins may be echoed back. The loopback origins with ports are refused as
  // well, and 127.0.0.1.evil.example would slip through a check that compared only the beginning
  // of the host.
  for (const auto& c : std::vector<Case>{
           {"http://127.0.0.1:5173", false},
           {"http://localhost:8080", false},
           {"tavrel://localhost", true},
           {"https://evil.example", false},
           {"http://127.0.0.1.evil.example", false},
           {"http://localhost:80x", false},
       }) {
    const auto preflight = call("OPTIONS", "/api/settings",
                                {{"Origin", c.origin},
                                 {"Access-Control-Request-Method", "POST"},
                                 {"Access-Control-Request-Headers", "content-type,x-appwrite-jwt"}});
    // A refused origin still gets 204. What tells the cases apart is the allow-origin header,
    // which reads as an empty string for the refused ones.
    EXPECT_EQ(preflight.status, 204) << c.origin;
    EXPECT_EQ(preflight.header("Access-Control-Allow-Origin"), c.allowed ? c.origin : "") << c.origin;
    if (!c.allowed) continue;
    EXPECT_EQ(preflight.header("Access-Control-Allow-Credentials"), "true");
    EXPECT_NE(preflight.header("Access-Control-Allow-Headers").find("X-Appwrite-JWT"), std::string::npos);
    EXPECT_EQ(preflight.header("Access-Control-Expose-Headers"), "X-Fallback-Cookies");
    // The preflight above went to /api; this real request goes to /v1, so both the other route
    // family and a non-OPTIONS answer are shown to carry the header.
    const auto answer = appwrite("GET", "/v1/account", {{"Origin", c.origin}});
    EXPECT_EQ(answer.header("Access-Control-Allow-Origin"), c.origin);
  }
}

TEST_F(SandboxTest, ScriptedResponsesReplaceTheNextAnswersInOrder) {
  const auto jwt = jwtOf(signInDemo());
  // Two answers are queued for GET alone. The POST sent before the first GET must not consume one,
  // otherwise the 500 expected next would already be gone.
  sandbox->script(
      "/api/settings", "GET",
      json::array({{{"status", 500}, {"body", {{"error", "boom"}}}},
                   {{"status", 429}, {"headers", {{"Retry-After", "1"}}}, {"bodyText", "slow down"}}}));
  const auto get = [&] { return call("GET", "/api/settings?limit=1", {{"X-Appwrite-JWT", jwt}}); };
  const auto post = call("POST", "/api/settings", {{"X-Appwrite-JWT", jwt}}, "{}");
  EXPECT_EQ(post.status, 400) << "a GET script leaves POST alone";
  const auto first = get();
  EXPECT_EQ(first.status, 500);
  EXPECT_EQ(first.json(), json({{"error", "boom"}}));
  const auto second = get();
  EXPECT_EQ(second.status, 429);
  EXPECT_EQ(second.header("Retry-After"), "1");
  EXPECT_EQ(second.body, "slow down");
  // With both queued answers spent, the third GET reaches the real handler again.
  EXPECT_EQ(get().status, 200);
  // Scripted answers count as requests too, and the count spans methods: one POST and three GETs
  // make 4. The query string is not part of the counted path.
  EXPECT_EQ(sandbox->requestCount("/api/settings"), 4);
  sandbox->reset();
  EXPECT_EQ(sandbox->requestCount("/api/settings"), 0);
}

TEST_F(SandboxTest, ScriptedCutSendsTheHeadersAndOnlyPartOfTheBody) {
  // The empty method lets this script match the GET below without naming it. Ten of the 100 body
  // bytes are sent before the connection ends.
  sandbox->script(
      "/api/cut", "",
      json::array({{{"status", 200}, {"bodyText", std::string(100, 'x')}, {"cutAfterBytes", 10}}}));
  const auto cut = call("GET", "/api/cut");
  // The announced length is 100 but 10 bytes arrive, so curl reports a failed transfer while the
  // headers and the partial body remain readable.
  EXPECT_NE(cut.curlCode, 0);
  EXPECT_EQ(cut.header("Content-Length"), "100");
  EXPECT_EQ(cut.body, std::string(10, 'x'));
  // A normal request afterwards shows that the broken connection did not take the server down.
  EXPECT_EQ(call("GET", "/portal/").status, 200);
}

TEST_F(SandboxTest, ScriptedDelayHoldsOnlyThatAnswer) {
  using namespace std::chrono;
  sandbox->script("/api/slow", "GET",
                  json::array({{{"status", 200}, {"body", {{"slow", true}}}, {"delayMs", 800}}}));
  const auto start = steady_clock::now();
  // The slow call blocks until its answer arrives, so it needs a thread of its own;
  // `std::launch::async` guarantees that it is not deferred until `get`.
  auto slow = std::async(std::launch::async, [] { return call("GET", "/api/slow"); });
  // Wait until the slow request has arrived, then show that others are answered meanwhile.
  while (sandbox->requestCount("/api/slow") == 0) std::this_thread::yield();
  EXPECT_EQ(call("GET", "/portal/").status, 200);
  // A zero wait only polls. A timeout means the delayed answer is still pending although the
  // portal request has already been served.
  EXPECT_EQ(slow.wait_for(seconds(0)), std::future_status::timeout);
  const auto reply = slow.get();
  // The clock started before the request was sent, so the measured time covers the full 800 ms
  // delay plus the overhead.
  EXPECT_GE(steady_clock::now() - start, milliseconds(800));
  EXPECT_EQ(reply.json(), json({{"slow", true}}));
}

TEST_F(SandboxTest, ScriptedPassThroughIsTheRealAnswerLate) {
  using namespace std::chrono;
  const auto jwt = jwtOf(signInDemo());
  const auto get = [&] { return call("GET", "/api/settings?limit=1", {{"X-Appwrite-JWT", jwt}}); };
  // The undelayed answer is fetched before the script is queued, which gives the late one
  // something to be compared with.
  const auto real = get();
  ASSERT_EQ(real.status, 200);
  sandbox->script("/api/settings", "GET", json::array({{{"passThrough", true}, {"delayMs", 300}}}));
  const auto start = steady_clock::now();
  const auto late = get();
  EXPECT_GE(steady_clock::now() - start, milliseconds(300));
  EXPECT_EQ(late.status, 200);
  EXPECT_EQ(late.json(), real.json());

  // A pass-through entry may not also set a status, may not be false and may not have a negative
  // delay. These go straight to the control endpoint so that its 400 can be read.
  for (const auto& wrong : {json{{"passThrough", true}, {"status", 500}}, json{{"passThrough", false}},
                            json{{"passThrough", true}, {"delayMs", -1}}}) {
    const auto refused = call("POST", "/__sandbox/script", {},
                              json{{"path", "/api/settings"}, {"responses", json::array({wrong})}}.dump());
    EXPECT_EQ(refused.status, 400) << wrong.dump();
  }
}

// Reads the whole file through its stream buffer; a file that cannot be opened gives an empty
// string.
std::string fileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(SandboxTest, DataSurvivesARestart) {
  const std::string password = "restart-password";
  // `createUser` runs first and returns the new e-mail, which `signIn` then uses with the same
  // password.
  const auto session = signIn(createUser(password), password);
  const auto jwt = jwtOf(session);
  const auto me = userIdOf(jwt);
  ASSERT_EQ(call("POST", "/api/settings", {{"X-Appwrite-JWT", jwt}},
                 json{{"userId", me}, {"settingKey", "test_kept"}, {"settingValue", "v"}}.dump())
                .status,
            200);
  // The certificate text is copied now, because after the restart the file on disk may have been
  // written anew.
  const auto ca = fileText(sandbox->caFile());

  sandbox->restart();

  EXPECT_EQ(fileText(sandbox->caFile()), ca);
  // The session cookie and, below, the JWT were both issued before the restart, so their
  // acceptance shows that sessions and signing survive along with the stored setting.
  EXPECT_EQ(
      appwrite("GET", "/v1/account", {{"X-Fallback-Cookies", session.fallback}}).json().value("$id", ""), me);
  const auto kept = call("GET", "/api/settings?settingKey=test_kept", {{"X-Appwrite-JWT", jwt}}).json();
  EXPECT_EQ(kept.value("total", 0), 1) << kept.dump();
  EXPECT_FALSE(organisationOf(jwtOf(signInDemo())).empty());
}

}  // namespace
}  // namespace tavrel::test
