/*
 * Two local TLS servers play an allowed and a foreign host, and the routed fetch under test has
 * the shell's HttpService and a permissive second transport to choose from. The tests fix when the
 * second transport gets a turn: not after a refusal by the allowlist, but after the shell fails to
 * connect. Servers and fetches share one io_context, so handlers advance while runTask drives the
 * call. What happened is read afterwards from the call counter and the servers' recorded requests.
 */
#include "core/services/routed_fetch.hpp"

#include <gtest/gtest.h>

#include "core/platform/clock.hpp"
#include "core/services/http_service.hpp"
#include "tests/support/run_loop.hpp"
#include "tests/unit/http/tls_test_server.hpp"

namespace tavrel {
namespace {

using test::TlsTestServer;
using Exchange = TlsTestServer::Exchange;

const std::string kTestCa = TAVREL_FIXTURES_DIR "/tls/ca.pem";

// Stands in for the web view's fetch as a browser without a policy would run it: it follows
// every redirect, to any host, and trusts the test certificate.
class FollowingViewFetch final : public HttpTransport {
 public:
  FollowingViewFetch(asio::io_context& io, std::vector<std::string> everyHost)
      : http_(io, {HttpAllowlist(std::move(everyHost)), kTestCa}) {}
  Task<HttpResponse> send(HttpRequest request) override {
    // Counted before sending, so an attempt that fails still shows up as a use of this transport.
    ++calls;
    return http_.send(std::move(request));
  }
  int calls = 0;

 private:
  HttpService http_;
};

class RoutedFetchTest : public ::testing::Test {
 protected:
  RoutedFetchTest() {
    server.on("/ok", [](Exchange& exchange) { return exchange.reply("200 OK", "ok"); });
    foreign.on("/collect", [](Exchange& exchange) { return exchange.reply("200 OK", "collected"); });
  }

  // Returns a copy of the HttpError that the call throws; an exception of another type passes
  // through and fails the test. If nothing is thrown, the test is marked failed and a Network
  // error is returned, which matches neither Refused nor Untrusted.
  HttpError errorOf(RoutedFetch& routed, HttpRequest request) {
    try {
      test::runTask(io, routed.fetch(std::move(request)));
    } catch (const HttpError& error) {
      return error;
    }
    ADD_FAILURE() << "the call did not fail";
    return HttpError(HttpError::Kind::Network, "");
  }

  // Members are built in this order, and it matters: both servers need io, and shell and view call
  // pattern(), which needs the ports the servers have already bound.
  asio::io_context io;
  TlsTestServer server{io};
  TlsTestServer foreign{io};  // same loopback address, another port: off the allowlist
  HttpService shell{io, {HttpAllowlist({server.pattern()}), kTestCa}};
  FollowingViewFetch view{io, {server.pattern(), foreign.pattern()}};
  ManualClock clock;
  RoutedFetch routed{&shell, view, clock};
};

TEST_F(RoutedFetchTest, ARefusalByTheAllowlistIsFinal) {
  struct Case {
    std::string what;
    std::string method;
    std::string path;
    int redirectStatus;  // 0: the address itself is off the allowlist
  };
  for (const auto& c : std::vector<Case>{
           {"a 302 to a foreign host", "GET", "/from", 302},
           {"a 307 that would repost the body", "POST", "/from", 307},
           {"a 308 that would repost the body", "PUT", "/from", 308},
           {"an address off the allowlist", "POST", "", 0},
       }) {
    // Registered anew for each row, replacing the last handler, whose reference to c ended with
    // its row. Status 302 gives the status line "302 Moved"; the row with status 0 goes straight
    // to the foreign server and doesn't reach this handler.
    server.on("/from", [&](Exchange& exchange) -> Task<void> {
      HttpHeaders headers{{"Location", foreign.url("/collect")}};
      co_await exchange.reply(std::to_string(c.redirectStatus) + " Moved", "", std::move(headers));
    });
    HttpRequest request{
        .method = c.method,
        .url = c.redirectStatus ? server.url(c.path) : foreign.url("/collect"),
        .headers = {{"X-Appwrite-JWT", "secret-token"}, {"X-Fallback-Cookies", "{\"a\":\"b\"}"}},
        .body = requestBody("{\"password\":\"secret\"}"),
        .credentials = "include"};
    EXPECT_EQ(errorOf(routed, std::move(request)).kind(), HttpError::Kind::Refused) << c.what;
    EXPECT_EQ(view.calls, 0) << c.what;
  }
  // The view would have followed the redirect, so an empty list shows that neither route carried
  // the headers or the body across.
  EXPECT_TRUE(foreign.requests().empty()) << "the foreign host received " << foreign.requests().size();
}

TEST_F(RoutedFetchTest, AFailureToConnectFallsBackAndReportsTheShellsCause) {
  HttpService untrusting(io, {HttpAllowlist({server.pattern()}), ""});
  RoutedFetch viaUntrusting(&untrusting, view, clock);
  auto response = test::runTask(io, viaUntrusting.fetch({.url = server.url("/ok")}));
  EXPECT_EQ(response.status, 200) << "the view's fetch, which trusts the server, answered";
  EXPECT_EQ(view.calls, 1);

  // With both routes failing, the caller must get the shell's error and not the second
  // transport's.
  UnreachableTransport unreachable;
  RoutedFetch bothFail(&untrusting, unreachable, clock);
  auto error = errorOf(bothFail, {.url = server.url("/ok")});
  EXPECT_EQ(error.kind(), HttpError::Kind::Untrusted) << error.what();
}

}  // namespace
}  // namespace tavrel
