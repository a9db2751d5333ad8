/*
 * Drives HttpService against TLS servers on loopback, all on one io_context that the tests run by
 * hand. Handlers registered by path decide what the server answers, and its records of requests,
 * connections and disconnects show what really went over the wire. The tests cover sending,
 * streaming, the allowlist, redirects, cancellation, failures and proxies. Since client and server
 * share the loop, a test must keep running it until the effect it waits for has happened.
 */
#include "core/services/http_service.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>

#include "tests/support/run_loop.hpp"
#include "tests/unit/http/connect_proxy.hpp"
#include "tests/unit/http/tls_test_server.hpp"

namespace tavrel {
namespace {

using test::TlsTestServer;
using Exchange = TlsTestServer::Exchange;
using ::testing::HasSubstr;

// The fixture's service gets this authority as an extra one to trust. Without it the handshake
// with the test server fails, as a later test shows.
const std::string kTestCa = TAVREL_FIXTURES_DIR "/tls/ca.pem";

// GCC 12 miscompiles braced temporaries inside a co_await expression; the coroutines below name
// such values first.

// Answers with what the server received, so a test sees what the service sent.
Task<void> echo(Exchange& exchange) {
  const auto& request = exchange.request;
  // A dash stands for a header that was not sent, which keeps it apart from one sent with an empty
  // value.
  auto field = [&](std::string_view name) { return findHeader(request.headers, name).value_or("-"); };
  // Set-Cookie appears twice to show that repeated headers are not merged or overwritten.
  HttpHeaders headers{{"X-Reply", "yes"}, {"Set-Cookie", "a=1"}, {"Set-Cookie", "b=2"}};
  co_await exchange.reply("200 OK",
                          request.method + " " + request.target + "|x-test:" + field("X-Test") +
                              "|content-type:" + field("Content-Type") +
                              "|content-length:" + field("Content-Length") + "|" + request.body,
                          std::move(headers));
}

TlsTestServer::Handler redirectTo(int status, std::string location) {
  // Captured by value because the handler runs after this function has returned.
  return [status, location](Exchange& exchange) -> Task<void> {
    HttpHeaders headers{{"Location", location}};
    co_await exchange.reply(std::to_string(status) + " Moved", "", std::move(headers));
  };
}

// Headers, a first chunk "hello", then nothing until the client goes away.
Task<void> helloThenHang(Exchange& exchange) {
  // The 5 is the chunk size. Without a closing zero chunk the body stays open, so the client
  // cannot take it as complete.
  co_await exchange.write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n");
  co_await exchange.waitForClose();
}

// Runs a task that should fail and hands back its HttpError. Other exceptions pass through. If the
// task succeeds, the test is marked as failed and a placeholder error is returned so the caller
// can go on.
template <typename T>
HttpError errorOf(asio::io_context& io, Task<T> task) {
  try {
    test::runTask(io, std::move(task));
  } catch (const HttpError& error) {
    return error;
  }
  ADD_FAILURE() << "the call did not fail";
  return HttpError(HttpError::Kind::Network, "");
}

// A coroutine spawned with a cancellation slot, and how it ended.
struct Cancellable {
  // The spawned task is bound to this signal and its completion handler keeps a pointer to the
  // object, so a Cancellable must stay in place until done is true.
  asio::cancellation_signal signal;
  bool done = false;
  std::exception_ptr failure;

  template <typename T>
  void spawn(asio::io_context& io, Task<T> task) {
    asio::co_spawn(io, std::move(task),
                   asio::bind_cancellation_slot(signal.slot(), [this](std::exception_ptr e, T) {
                     failure = e;
                     done = true;
                   }));
  }
  void expectCancelled() const {
    // A null failure means the task ended normally, despite the cancellation.
    ASSERT_TRUE(failure);
    try {
      std::rethrow_exception(failure);
    } catch (const HttpError& error) {
      EXPECT_EQ(error.kind(), HttpError::Kind::Cancelled);
      EXPECT_EQ(error.what(), kRequestCancelled);
    }
  }
};

class HttpServiceTest : public ::testing::Test {
 protected:
  HttpServiceTest() { server.on("/echo", echo); }

  HttpResponse send(HttpRequest request) { return test::runTask(io, http.send(std::move(request))); }
  HttpResponse get(std::string_view path) { return send({.url = server.url(path)}); }
  std::string bodyOf(HttpResponse& response) { return test::runTask(io, readAll(response)); }
  // Returns the next piece of the body, or nothing once it has ended.
  std::optional<std::string> readOne(HttpResponse& response) {
    return test::runTask(io, response.body->read());
  }
  bool runUntil(const std::function<bool()>& done) { return test::runUntil(io, done); }

  // Declared first so that it is destroyed last, after the servers and the service that run on it.
  asio::io_context io;
  TlsTestServer server{io};
  // A working server whose address is not on the allowlist, so a connection to it would prove that
  // a check was passed over.
  TlsTestServer offList{io};
  HttpService http{io, {HttpAllowlist({server.pattern()}), kTestCa}};
};

TEST_F(HttpServiceTest, SendsMethodHeadersAndBody) {
  struct Case {
    std::string method;
    RequestBody body;
    HttpHeaders headers;
    std::string want;
  };
  // A GET without a body sends no length, while a POST without one states 0. HEAD yields an empty
  // body although the handler writes one. In the last row the empty X-Test value must still be
  // sent, so nothing stands after its colon, not a dash.
  for (const auto& c : std::vector<Case>{
           {"GET", nullptr, {{"X-Test", "a"}}, "GET /echo?q=1|x-test:a|content-type:-|content-length:-|"},
           {"POST",
            requestBody(R"({"a":1})"),
            {{"Content-Type", "application/json"}},
            R"(POST /echo?q=1|x-test:-|content-type:application/json|content-length:7|{"a":1})"},
           {"POST", nullptr, {}, "POST /echo?q=1|x-test:-|content-type:-|content-length:0|"},
           {"HEAD", nullptr, {}, ""},
           {"DELETE",
            requestBody("gone"),
            {{"X-Test", ""}},
            "DELETE /echo?q=1|x-test:|content-type:-|content-length:4|gone"},
       }) {
    auto response =
        send({.method = c.method, .url = server.url("/echo?q=1"), .headers = c.headers, .body = c.body});
    EXPECT_EQ(response.status, 200) << c.method;
    EXPECT_EQ(response.statusText, "OK");
    EXPECT_EQ(response.url, server.url("/echo?q=1"));
    EXPECT_EQ(response.header("x-reply"), "yes");
    EXPECT_EQ(std::count_if(response.headers.begin(), response.headers.end(),
                            [](const HttpHeader& h) { return h.name == "Set-Cookie"; }),
              2);
    EXPECT_EQ(bodyOf(response), c.want);
  }
}

TEST_F(HttpServiceTest, ReportsTheFinalStatusAndWhetherThereIsABody) {
  struct Case {
    std::string head;  // everything before the final response's own headers
    int status;
    std::string statusText;
    bool hasBody;
  };
  // A status line without a reason gets the standard phrase, but "Fine" is kept as sent. The 103
  // response is only interim, so its headers must not show up in the final one. 204, 205 and 304
  // have no body object at all.
  for (const auto& c : std::vector<Case>{
           {"HTTP/1.1 201 Created", 201, "Created", true},
           {"HTTP/1.1 200 Fine", 200, "Fine", true},
           {"HTTP/1.1 404", 404, "Not Found", true},
           {"HTTP/1.1 103 Early Hints\r\nX-Hint: early\r\n\r\nHTTP/1.1 200 OK", 200, "OK", true},
           {"HTTP/1.1 204 No Content", 204, "No Content", false},
           {"HTTP/1.1 205 Reset Content", 205, "Reset Content", false},
           {"HTTP/1.1 304 Not Modified", 304, "Not Modified", false},
       }) {
    server.on("/status", [&](Exchange& exchange) -> Task<void> {
      co_await exchange.write(c.head + "\r\nX-Final: yes\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
    auto response = get("/status");
    EXPECT_EQ(response.status, c.status) << c.head;
    EXPECT_EQ(response.statusText, c.statusText) << c.head;
    EXPECT_EQ(response.header("X-Final"), "yes") << c.head;
    EXPECT_EQ(response.header("X-Hint"), std::nullopt) << c.head;
    EXPECT_EQ(response.body != nullptr, c.hasBody) << c.head;
    if (response.body) {
      // An empty body still has an object to read from, and its first read reports the end.
      EXPECT_EQ(readOne(response), std::nullopt);
    }
  }
}

TEST_F(HttpServiceTest, DeliversEachChunkAsItArrives) {
  const std::vector<std::string> chunks{"data: one\n\n", "data: two\n\n", "data: three\n\n"};
  // Holds the server back after every chunk. A service that collected several chunks before
  // delivering would wait for data that is not sent yet.
  test::Turnstile readByClient(io);
  server.on("/stream", [&](Exchange& exchange) -> Task<void> {
    co_await exchange.write(
        "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n\r\n");
    for (const auto& chunk : chunks) {
      std::ostringstream size;
      // Chunk sizes are written in hexadecimal: "data: one\n\n" has 11 bytes and is announced as
      // b.
      size << std::hex << chunk.size();
      co_await exchange.write(size.str() + "\r\n" + chunk + "\r\n");
      co_await readByClient.pass();  // the next chunk exists only once the client has read this one
    }
    co_await exchange.write("0\r\n\r\n");
  });
  auto response = get("/stream");
  for (const auto& chunk : chunks) {
    EXPECT_EQ(readOne(response), chunk);
    readByClient.open();
  }
  EXPECT_EQ(readOne(response), std::nullopt);
}

TEST_F(HttpServiceTest, ALargeBodyReadLateArrivesIntact) {
  std::string large(6u << 20, '\0');
  // The letters repeat every 26 bytes, but the pattern shifts by one every 4093, so a lost or
  // swapped block changes the text.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>('a' + (i * 7 + i / 4093) % 26);
  // Counts the bytes whose write has finished, in steps of 64 KiB. Declared outside the handler so
  // the test can watch how far the server has got.
  std::size_t written = 0;
  server.on("/large", [&](Exchange& exchange) -> Task<void> {
    co_await exchange.write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(large.size()) +
                            "\r\n\r\n");
    for (; written < large.size(); written += 64u << 10)
      co_await exchange.write(large.substr(written, 64u << 10));
  });
  auto response = get("/large");
  // The reader stays away until much more has arrived than the service buffers before pausing.
  ASSERT_TRUE(runUntil([&] { return written >= (3u << 20); }));
  // Compared as a bool, so a mismatch does not print 6 MiB twice.
  EXPECT_TRUE(bodyOf(response) == large);
}

TEST_F(HttpServiceTest, RefusesAddressesOffTheAllowlistWithoutConnecting) {
  const auto port = std::to_string(server.port());
  for (const auto& url : std::vector<std::string>{
           "https://localhost:" + port + "/echo",
           offList.url("/echo"),
           "http://127.0.0.1:" + port + "/echo",
           "https://127.0.0.1:" + port + "@127.0.0.1:" + std::to_string(offList.port()) + "/echo",
           "https://127.0.0.1:" + port + "\\@127.0.0.1:" + std::to_string(offList.port()) + "/echo",
           "not a url",
       }) {
    auto error = errorOf(io, http.send({.url = url}));
    EXPECT_EQ(error.kind(), HttpError::Kind::Refused) << url;
  }
  // Refusal must come before any connection is opened, not after a handshake.
  EXPECT_EQ(server.connections(), 0);
  EXPECT_EQ(offList.connections(), 0);
}

TEST_F(HttpServiceTest, RefusesRequestsThatWouldWriteTheirOwnLines) {
  // A line break in the method, in a header value or in a header name would start a new header
  // line, so all three places are tried.
  for (const auto& request : std::vector<HttpRequest>{
           {.method = "GET /x HTTP/1.1\r\nX:", .url = server.url("/echo")},
           {.url = server.url("/echo"), .headers = {{"X-Test", "a\r\nX-Injected: 1"}}},
           {.url = server.url("/echo"), .headers = {{"X-Test: a\r\nX-Injected", "1"}}},
       }) {
    EXPECT_EQ(errorOf(io, http.send(request)).kind(), HttpError::Kind::Refused) << request.method;
  }
  EXPECT_EQ(server.connections(), 0);
}

TEST_F(HttpServiceTest, FollowsRedirectsOnTheAllowlist) {
  struct Case {
    int status;
    std::string method;
    RequestBody body;
    std::string location;
    std::string want;
    bool keepsContentType;
  };
  // 307 and 308 repeat the method and body. 303, and 302 after a POST, turn into a GET and drop
  // the body along with its Content-Type. The location "echo" has no slash and is resolved against
  // /from, which gives /echo.
  for (const auto& c : std::vector<Case>{
           {302, "GET", nullptr, server.url("/echo?to=1"), "GET /echo?to=1|", true},
           {301, "GET", nullptr, "/echo", "GET /echo|", true},
           {307, "POST", requestBody("kept"), "echo", "POST /echo|kept", true},
           {308, "PUT", requestBody("kept"), "/echo", "PUT /echo|kept", true},
           {303, "POST", requestBody("dropped"), "/echo", "GET /echo|", false},
           {302, "POST", requestBody("dropped"), "/echo", "GET /echo|", false},
       }) {
    server.on("/from", redirectTo(c.status, c.location));
    auto response = send({.method = c.method,
                          .url = server.url("/from"),
                          .headers = {{"Content-Type", "text/plain"}},
                          .body = c.body});
    // The last request recorded is the one made after the redirect.
    const auto& received = server.requests().back();
    EXPECT_EQ(response.status, 200) << c.status << " " << c.method;
    EXPECT_EQ(response.url, server.url(received.target));
    EXPECT_EQ(received.method + " " + received.target + "|" + received.body, c.want);
    EXPECT_EQ(findHeader(received.headers, "Content-Type").has_value(), c.keepsContentType);
  }
}

TEST_F(HttpServiceTest, RefusesRedirectsOffTheAllowlistBeforeFollowing) {
  const auto port = std::to_string(server.port());
  for (const auto& location : std::vector<std::string>{
           offList.url("/echo"),
           "//127.0.0.1:" + std::to_string(offList.port()) + "/echo",
           "http://127.0.0.1:" + port + "/echo",
       }) {
    server.on("/from", redirectTo(302, location));
    const auto connections = server.connections();
    auto error = errorOf(io, http.send({.url = server.url("/from")}));
    EXPECT_EQ(error.kind(), HttpError::Kind::Refused) << location;
    // The one new connection is for /from. The http location names this same server's port, so
    // following it would show up here as a second connection.
    EXPECT_EQ(server.connections(), connections + 1) << location;
  }
  EXPECT_EQ(offList.connections(), 0);

  // Redirects to itself, so only a limit on the number of redirects can end the request.
  server.on("/loop", redirectTo(302, "/loop"));
  auto error = errorOf(io, http.send({.url = server.url("/loop")}));
  EXPECT_EQ(error.what(), std::string("Too many redirects"));
}

TEST_F(HttpServiceTest, CancellingTheAwaitingCoroutineEndsARequestInFlight) {
  server.on("/hang", [](Exchange& exchange) { return exchange.waitForClose(); });
  Cancellable call;
  call.spawn(io, http.send({.url = server.url("/hang")}));
  // Cancelling earlier could stop the request before it was sent, which would not test one in
  // flight.
  ASSERT_TRUE(runUntil([&] { return server.requests().size() == 1; }));
  call.signal.emit(asio::cancellation_type::terminal);
  ASSERT_TRUE(runUntil([&] { return call.done; }));
  call.expectCancelled();
  // The server must see the connection close. An error on the client side alone would not prove
  // that the transfer ended.
  EXPECT_TRUE(runUntil([&] { return server.disconnects() == 1; }));
}

TEST_F(HttpServiceTest, CancellingABodyBeingReadEndsTheTransfer) {
  server.on("/partial", helloThenHang);
  // Both ways to stop a read must end alike: through the cancellation slot of the waiting
  // coroutine, and through cancel on the body itself.
  for (const bool throughSlot : {true, false}) {
    auto response = get("/partial");
    ASSERT_EQ(readOne(response), "hello");
    Cancellable read;
    read.spawn(io, response.body->read());
    io.poll();  // the read is now waiting for bytes that never come
    ASSERT_FALSE(read.done);
    if (throughSlot)
      read.signal.emit(asio::cancellation_type::terminal);
    else
      response.body->cancel();
    ASSERT_TRUE(runUntil([&] { return read.done; }));
    read.expectCancelled();
    // The server's count carries over between rounds, so the first expects 1 and the second 2.
    EXPECT_TRUE(runUntil([&, want = throughSlot ? 1 : 2] { return server.disconnects() == want; }));
  }
}

TEST_F(HttpServiceTest, DroppingAnUnreadResponseEndsTheTransfer) {
  server.on("/partial", helloThenHang);
  get("/partial");
  // The response was a temporary, destroyed at the end of the statement above while its body was
  // still open.
  EXPECT_TRUE(runUntil([&] { return server.disconnects() == 1; }));
}

TEST_F(HttpServiceTest, DestroyingTheServiceEndsItsTransfers) {
  server.on("/partial", helloThenHang);
  server.on("/hang", [](Exchange& exchange) { return exchange.waitForClose(); });
  // A service of the test's own, since the fixture's cannot be destroyed halfway through.
  auto service =
      std::make_unique<HttpService>(io, HttpServiceOptions{HttpAllowlist({server.pattern()}), kTestCa});
  auto response = test::runTask(io, service->send({.url = server.url("/partial")}));
  Cancellable pending;
  pending.spawn(io, service->send({.url = server.url("/hang")}));
  // One transfer is now in its body and the other still waits for headers, so both stages are
  // covered when the service goes.
  ASSERT_TRUE(runUntil([&] { return server.requests().size() == 2; }));

  service.reset();
  ASSERT_TRUE(runUntil([&] { return pending.done; }));
  pending.expectCancelled();
  // Bytes that had already arrived remain readable after the service is gone. Only the next read
  // reports the cancellation.
  EXPECT_EQ(readOne(response), "hello");
  EXPECT_EQ(errorOf(io, response.body->read()).kind(), HttpError::Kind::Cancelled);
  EXPECT_TRUE(runUntil([&] { return server.disconnects() == 2; }));
}

TEST_F(HttpServiceTest, ReportsNetworkFailuresClearly) {
  // Takes a free port from the system and releases it when the lambda returns, so nothing listens
  // there any more.
  const auto closedPort = [&] {
    asio::ip::tcp::acceptor probe(io, {asio::ip::make_address("127.0.0.1"), 0});
    return probe.local_endpoint().port();
  }();
  const auto closedUrl = "https://127.0.0.1:" + std::to_string(closedPort) + "/";
  // Promises 100 bytes and sends 10, which is why the error speaks of 90 remaining.
  server.on("/cut", [](Exchange& exchange) {
    return exchange.write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789");
  });
  // About 300 KB spread over many header lines. The next handler sends 200,000 characters in a
  // single line, so the limit must hold for both shapes.
  server.on("/huge", [](Exchange& exchange) {
    std::string head = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < 300; ++i)
      head += "X-Filler-" + std::to_string(i) + ": " + std::string(1000, 'x') + "\r\n";
    return exchange.write(head + "Content-Length: 0\r\n\r\n");
  });
  server.on("/huge-line", [](Exchange& exchange) {
    return exchange.write("HTTP/1.1 200 OK\r\nX-Filler: " + std::string(200'000, 'x') +
                          "\r\nContent-Length: 0\r\n\r\n");
  });
  HttpService trustingNothingExtra(io, {HttpAllowlist({server.pattern()}), ""});
  // The closed port is put on the allowlist too, as the request would otherwise be refused before
  // it tried to connect.
  HttpService all(io, {HttpAllowlist({server.pattern(), HttpAllowlist::patternFor(closedUrl)}), kTestCa});

  struct Case {
    HttpService& service;
    std::string url;
    bool duringBody;
    HttpError::Kind kind;
    std::string message;
  };
  for (const auto& c : std::vector<Case>{
           {all, closedUrl, false, HttpError::Kind::Network,
            "Could not connect to 127.0.0.1:" + std::to_string(closedPort)},
           {all, server.url("/cut"), true, HttpError::Kind::Network, "90 bytes remaining"},
           {all, server.url("/huge"), false, HttpError::Kind::TooLarge, "Response headers too large"},
           {all, server.url("/huge-line"), false, HttpError::Kind::TooLarge, "Response headers too large"},
           {trustingNothingExtra, server.url("/echo"), false, HttpError::Kind::Untrusted,
            "The certificate of 127.0.0.1:" + std::to_string(server.port()) + " is not trusted"},
       }) {
    // The coroutine reads its captures through this temporary lambda, which lives until the end of
    // the full expression. errorOf runs the task to its end within that expression, so the lambda
    // must not be stored or run later.
    auto error = errorOf(io, [&]() -> Task<void> {
      HttpRequest request{.url = c.url};
      auto response = co_await c.service.send(std::move(request));
      // Reached only if the headers came through, which is right for /cut alone. The other rows
      // must fail inside send.
      EXPECT_TRUE(c.duringBody) << c.url << " answered " << response.status;
      co_await readAll(response);
    }());
    EXPECT_EQ(error.kind(), c.kind) << c.url << ": " << error.what();
    EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.url;
  }
}

TEST_F(HttpServiceTest, HonoursHttpsProxyAndNoProxy) {
  test::ConnectProxy proxy(io);
  // Settings from the surrounding environment would change which requests go through the proxy.
  for (const char* name : {"https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY"}) unsetenv(name);
  struct Case {
    const char* noProxy;
    int tunnels;
  };
  // The tunnel count adds up over the rows: the first request uses the proxy, the second bypasses
  // it because NO_PROXY names the host, and the third uses it again, making 2.
  for (const auto& c : std::vector<Case>{{nullptr, 1}, {"127.0.0.1", 1}, {"example.org", 2}}) {
    // The fixture built its service before this point, so the variable has to be honoured at the
    // time of the request.
    setenv("HTTPS_PROXY", proxy.url().c_str(), 1);
    if (c.noProxy) setenv("NO_PROXY", c.noProxy, 1);
    auto response = get("/echo");
    // Cleared before the checks, so neither the next row nor a later test inherits them.
    unsetenv("HTTPS_PROXY");
    unsetenv("NO_PROXY");
    EXPECT_EQ(response.status, 200) << (c.noProxy ? c.noProxy : "no NO_PROXY");
    EXPECT_EQ(response.statusText, "OK");
    // X-Proxy belongs to the proxy's answer to CONNECT and must not be mixed into the server's
    // response.
    EXPECT_EQ(response.header("X-Proxy"), std::nullopt);
    EXPECT_EQ(response.header("X-Reply"), "yes");
    EXPECT_EQ(proxy.tunnels(), c.tunnels);
  }
}

}  // namespace
}  // namespace tavrel
