// The web host over real HTTP and WebSocket on loopback, with the real core behind it.
#include "shell/web_host/web_host_server.hpp"

#include <gtest/gtest.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket.hpp>

#include "core/app/window.hpp"
#include "tests/support/run_loop.hpp"

namespace tavrel {
namespace {

using tcp = asio::ip::tcp;
using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;
using Headers = std::vector<std::pair<std::string, std::string>>;
using Socket = beast::websocket::stream<beast::tcp_stream>;

// The id a page load names itself with.
const std::string kPage(32, 'a');

Config testConfig() {
  Config config;
  config.apiUrl = "https://api.tavrel.test/api";
  config.appwriteEndpoint = "https://cloud.appwrite.test/v1";
  config.portalUrl = "https://app.tavrel.test";
  config.recaptchaScriptUrl = "https://www.google.com/recaptcha/api.js?render=explicit";
  return config;
}

// Server and clients share io_, so the server makes progress only while runTask or runUntil drives
// the loop. A test that expects an effect without a direct answer has to poll for it.
class WebHostTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, so io_, credentials_ and clock_ exist before
  // app_, and assets_ before server_.
  WebHostTest() : app_(io_, testConfig(), credentials_, clock_), server_(app_, assets_) { server_.start(); }
  ~WebHostTest() override {
    server_.stop();
    // The condition never holds, so the loop runs for the full 100 ms and handlers ended by stop
    // can finish while the server and app still exist.
    test::runUntil(
        io_, [] { return false; }, std::chrono::milliseconds(100));
  }

  std::string host() const { return "127.0.0.1:" + std::to_string(server_.port()); }
  std::string token() const {
    const auto address = server_.entryAddress();
    // Skips the six characters of "token=" and takes all that follows, so the token must come last
    // in the address.
    return address.substr(address.find("token=") + 6);
  }
  // Browsers do not keep cookies apart by port, so the port is part of the name.
  std::string cookie() const { return "tavrel_" + std::to_string(server_.port()) + "=" + token(); }

  Request request(http::verb verb, const std::string& target, const Headers& headers = {},
                  std::string body = {}) {
    // 11 stands for HTTP/1.1.
    Request r{verb, target, 11};
    r.set(http::field::host, host());
    // set replaces a field of the same name, so a Host among the headers overrides the one above.
    // That is how the tests send a foreign host.
    for (const auto& [name, value] : headers) r.set(name, value);
    r.body() = std::move(body);
    // Sets Content-Length from the body, so the body has to be in place first.
    if (!r.chunked()) r.prepare_payload();
    return r;
  }

  // Opens a new connection for each request, so nothing carries over between calls but what the
  // server itself keeps.
  Response send(Request r) {
    // Port and request are passed as parameters because those live in the coroutine's frame, while
    // captures would live in the lambda object.
    return test::runTask(io_, [](unsigned short port, Request request) -> Task<Response> {
      beast::tcp_stream stream(co_await asio::this_coro::executor);
      co_await stream.async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port),
                                    asio::use_awaitable);
      co_await http::async_write(stream, request, asio::use_awaitable);
      beast::flat_buffer buffer;
      Response response;
      co_await http::async_read(stream, buffer, response, asio::use_awaitable);
      co_return response;
    }(server_.port(), std::move(r)));
  }

  // A tab's WebSocket at /bridge for page load `page`; the handshake's status when it is refused.
  std::pair<std::unique_ptr<Socket>, unsigned> connect(const Headers& headers,
                                                       const std::string& page = kPage) {
    auto socket = std::make_unique<Socket>(io_);
    beast::websocket::response_type response;
    auto error = test::runTask(
        io_,
        [](Socket& ws, beast::websocket::response_type& answer, unsigned short port, std::string hostName,
           Headers extra, std::string target) -> Task<boost::system::error_code> {
          co_await beast::get_lowest_layer(ws).async_connect(
              tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), asio::use_awaitable);
          // The handshake request is built by the library; the decorator adds Cookie and Origin to
          // it and must be set before the handshake starts.
          ws.set_option(beast::websocket::stream_base::decorator([extra](beast::websocket::request_type& r) {
            for (const auto& [name, value] : extra) r.set(name, value);
          }));
          // as_tuple returns the error as a value, so a refusal does not throw. A failed TCP
          // connection still does.
          auto [failure] =
              co_await ws.async_handshake(answer, hostName, target, asio::as_tuple(asio::use_awaitable));
          co_return failure;
        }(*socket, response, server_.port(), host(), headers,
                                              page.empty() ? "/bridge" : "/bridge?page=" + page));
    // A refused handshake still fills in the HTTP answer, for example 403, and leaves no socket to
    // hand out.
    if (error) return {nullptr, response.result_int()};
    return {std::move(socket), 101};
  }

  void sendText(Socket& socket, const std::string& text) {
    test::runTask(io_, [](Socket& ws, std::string message) -> Task<void> {
      co_await ws.async_write(asio::buffer(message), asio::use_awaitable);
    }(socket, text));
  }

  // The next message of `type` (any when empty) and slice, skipping others.
  json readUntil(Socket& socket, const std::string& type, const std::string& slice = {}) {
    // Messages that do not match are dropped for good, so callers must ask for them in the order
    // they arrive. Without a match the read goes on waiting.
    return test::runTask(io_, [](Socket& ws, std::string wantedType, std::string wantedSlice) -> Task<json> {
      for (;;) {
        beast::flat_buffer buffer;
        co_await ws.async_read(buffer, asio::use_awaitable);
        auto message = json::parse(beast::buffers_to_string(buffer.data()));
        if ((wantedType.empty() || message.value("type", "") == wantedType) &&
            (wantedSlice.empty() || message.value("slice", "") == wantedSlice))
          co_return message;
      }
    }(socket, type, slice));
  }

  // Order matters here: each member may use those above it, and they are destroyed from the bottom
  // up, server first.
  asio::io_context io_;
  RealClock clock_;
  MemoryCredentialStore credentials_;
  App app_;
  AssetTable assets_;
  WebHostServer server_;
};

TEST_F(WebHostTest, LetsInOnlyThisMachinesBrowserWithTheToken) {
  const auto port = std::to_string(server_.port());
  struct Case {
    std::string name;
    http::verb verb;
    std::string target;
    Headers headers;
    unsigned status;
  };
  // Host, Origin and token or cookie must all pass before path and method count, so a refusal is
  // 403 and only the last two rows reach 404 and 405. A missing Origin is accepted, but one that
  // is sent must match in scheme, host and port; "null" does not. The right token with one more
  // character fails, so matching the beginning is not enough.
  const std::vector<Case> cases{
      {"no token, no cookie", http::verb::get, "/", {}, 403},
      {"wrong token", http::verb::get, "/?token=" + std::string(64, '0'), {}, 403},
      {"token of another length", http::verb::get, "/?token=" + token() + "0", {}, 403},
      {"the cookie", http::verb::get, "/", {{"Cookie", cookie()}}, 200},
      {"the cookie among others", http::verb::get, "/", {{"Cookie", "a=1; " + cookie() + "; b=2"}}, 200},
      {"a wrong cookie",
       http::verb::get,
       "/",
       {{"Cookie", "tavrel_" + port + "=" + std::string(64, 'f')}},
       403},
      {"the token under another port's name", http::verb::get, "/", {{"Cookie", "tavrel_1=" + token()}}, 403},
      {"localhost by name", http::verb::get, "/", {{"Host", "localhost:" + port}, {"Cookie", cookie()}}, 200},
      {"a rebound name", http::verb::get, "/", {{"Host", "evil.test:" + port}, {"Cookie", cookie()}}, 403},
      {"another port", http::verb::get, "/", {{"Host", "127.0.0.1:1"}, {"Cookie", cookie()}}, 403},
      {"no port", http::verb::get, "/", {{"Host", "127.0.0.1"}, {"Cookie", cookie()}}, 403},
      {"its own origin",
       http::verb::get,
       "/",
       {{"Origin", "http://127.0.0.1:" + port}, {"Cookie", cookie()}},
       200},
      {"a cross-site origin",
       http::verb::get,
       "/",
       {{"Origin", "http://evil.test"}, {"Cookie", cookie()}},
       403},
      {"an opaque origin", http::verb::get, "/", {{"Origin", "null"}, {"Cookie", cookie()}}, 403},
      {"https on its port",
       http::verb::get,
       "/",
       {{"Origin", "https://127.0.0.1:" + port}, {"Cookie", cookie()}},
       403},
      {"the token posted",
       http::verb::post,
       "/__bridge/file?page=" + kPage + "&id=1&index=0&token=" + token(),
       {},
       403},
      {"an unknown path", http::verb::get, "/missing.js", {{"Cookie", cookie()}}, 404},
      {"a method assets do not take", http::verb::delete_, "/index.html", {{"Cookie", cookie()}}, 405},
  };
  for (const auto& c : cases) {
    const auto response = send(request(c.verb, c.target, c.headers));
    EXPECT_EQ(response.result_int(), c.status) << c.name;
    // The header is expected on refusals as well as on pages.
    EXPECT_EQ(response["X-Content-Type-Options"], "nosniff") << c.name;
  }
}

TEST_F(WebHostTest, TheTokenSetsAStrictCookieAndRedirectsHome) {
  // The cookie's value is the token itself. The redirect to "/" takes the token out of the
  // address, HttpOnly keeps the cookie from scripts, and SameSite=Strict keeps it out of requests
  // that other sites start.
  const auto response = send(request(http::verb::get, "/?token=" + token()));
  EXPECT_EQ(response.result(), http::status::see_other);
  EXPECT_EQ(response[http::field::location], "/");
  EXPECT_EQ(response[http::field::set_cookie], cookie() + "; Path=/; HttpOnly; SameSite=Strict");
}

TEST_F(WebHostTest, ServesTheEntryPageUnderAStrictPolicy) {
  const auto* index = assets_.find("/index.html");
  // Without Accept-Encoding the page must come uncompressed, equal to the stored bytes.
  const auto plain = send(request(http::verb::get, "/index.html", {{"Cookie", cookie()}}));
  EXPECT_EQ(plain.result(), http::status::ok);
  EXPECT_EQ(plain.body(), index->bytes);
  EXPECT_EQ(plain[http::field::content_type], "text/html; charset=utf-8");
  EXPECT_EQ(plain["Referrer-Policy"], "no-referrer");
  // The policy follows the configuration: its three hosts and the origin of the captcha script
  // appear in connect-src. The WebSocket address is listed under both names that the Host check
  // accepts, each with the server's port.
  EXPECT_EQ(plain["Content-Security-Policy"],
            "default-src 'self'; script-src 'self' https://www.google.com https://www.gstatic.com; "
            "connect-src 'self' "
            "ws://" +
                host() + " ws://localhost:" + std::to_string(server_.port()) +
                " https://api.tavrel.test https://cloud.appwrite.test https://app.tavrel.test "
                "https://www.google.com; "
                "frame-src https://www.google.com; img-src 'self' data:; style-src 'self' 'unsafe-inline'; "
                "frame-ancestors 'none'; base-uri 'none'; form-action 'none'");

  // br is chosen although it comes last in the list.
  const auto compressed =
      send(request(http::verb::get, "/", {{"Cookie", cookie()}, {"Accept-Encoding", "gzip, deflate, br"}}));
  EXPECT_EQ(compressed[http::field::content_encoding], "br");
  EXPECT_EQ(brotliDecompress(compressed.body(), index->bytes.size()), index->bytes);
  // A quality of 0 means "not acceptable", so finding the name br in the header is not enough.
  const auto refused =
      send(request(http::verb::get, "/", {{"Cookie", cookie()}, {"Accept-Encoding", "br;q=0"}}));
  EXPECT_EQ(refused.body(), index->bytes);
}

TEST_F(WebHostTest, ATabsWebSocketReachesItsOwnWindow) {
  const auto port = std::to_string(server_.port());
  EXPECT_EQ(connect({}).second, 403u);
  // With the cookie in order, a bad page id is 400 and not 403. The empty one makes connect leave
  // the parameter out, and the last is 65 digits long.
  for (const auto* page :
       {"", "AB", "a-b", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef0"})
    EXPECT_EQ(connect({{"Cookie", cookie()}}, page).second, 400u) << page;
  // The right cookie does not make up for a foreign origin.
  EXPECT_EQ(connect({{"Cookie", cookie()}, {"Origin", "http://evil.test"}}).second, 403u);
  auto [socket, status] = connect({{"Cookie", cookie()}, {"Origin", "http://127.0.0.1:" + port}});
  ASSERT_EQ(status, 101u);
  ASSERT_EQ(server_.windows().size(), 1u);
  EXPECT_EQ(server_.windows().front()->host(), HostKind::WebHost);

  // The view introduces itself and names its route; the test then waits for the frame state and
  // skips whatever else arrives.
  sendText(*socket, R"({"type":"hello","location":{"scheme":"http","host":"127.0.0.1"},"locale":"en"})");
  sendText(*socket, R"({"type":"route","path":"/","query":{}})");
  const auto frame = readUntil(*socket, "state", "frame");
  EXPECT_TRUE(frame.contains("value"));

  // Drops the TCP connection without a WebSocket close, as a vanished tab would. The server has to
  // notice this by itself, hence the polling.
  beast::get_lowest_layer(*socket).close();
  EXPECT_TRUE(test::runUntil(io_, [&] { return server_.windows().empty(); }));
}

TEST_F(WebHostTest, WhatTheCoreWaitsOnOvertakesTheQueuedViewStates) {
  auto [socket, status] = connect({{"Cookie", cookie()}});
  ASSERT_EQ(status, 101u);
  auto& window = *server_.windows().front();
  // Large states of a long conversation are queued, then the core asks the view something: the
  // request leaves before the states still waiting.
  const std::string large(1u << 20, 'x');
  // Each state has its own slice name, so three separate messages of over 1 MiB wait to be sent.
  for (int slice = 0; slice < 3; ++slice)
    window.state().publish("test.large." + std::to_string(slice), json{{"text", large}});
  // Nobody answers this question; the test needs only the moment at which it is sent. The
  // coroutine starts once the loop runs, in the first readUntil.
  asio::co_spawn(io_, window.requests().ask("confirm", json{{"message", "Delete?"}}), asio::detached);
  struct Case {
    std::string type;
    std::string slice;
  };
  std::vector<Case> received;
  // Three states and one request make four messages.
  while (received.size() < 4) {
    const auto message = readUntil(*socket, "");
    received.push_back({message.value("type", ""), message.value("slice", "")});
  }
  const auto request =
      std::find_if(received.begin(), received.end(), [](const Case& c) { return c.type == "request"; });
  ASSERT_NE(request, received.end());
  std::string order;
  for (const auto& c : received) order += c.type + ":" + c.slice + " ";
  // A message being written cannot be interrupted, so both request first (0) and state, request,
  // state, state (1) are right. An index of 2 would mean that the request had waited behind a
  // queued state.
  EXPECT_LE(request - received.begin(), 1) << "at most the state being written goes first: " << order;
}

TEST_F(WebHostTest, AFileGoesToTheOneTabWaitingForIt) {
  // Posts one file and returns the status. Page id, request id and index together say where the
  // file belongs.
  auto upload = [&](std::uint64_t id, std::string body = "bytes", const std::string& page = kPage) {
    const auto target = "/__bridge/file?page=" + page + "&id=" + std::to_string(id) + "&index=0";
    return send(request(http::verb::post, target, {{"Cookie", cookie()}}, std::move(body))).result_int();
  };
  // The core asks a tab for files; the tab posts them, then replies.
  auto askForFiles = [&](Window& window, Socket& socket) {
    // The question stays open until the tab replies, and uploads for its id are accepted only
    // during that time.
    asio::co_spawn(io_, window.requests().ask("chooseFiles", json::object()), asio::detached);
    const auto asked = readUntil(socket, "request");
    EXPECT_EQ(asked["kind"], "chooseFiles");
    return asked["id"].get<std::uint64_t>();
  };
  auto reply = [&](Socket& socket, std::uint64_t id) {
    // An empty list is a valid answer and closes the request.
    sendText(socket, R"({"type":"reply","id":)" + std::to_string(id) + R"(,"value":[]})");
  };

  auto [first, firstStatus] = connect({{"Cookie", cookie()}});
  ASSERT_EQ(firstStatus, 101u);
  auto* firstWindow = server_.windows().front();
  // A well-formed address that no tab is waiting for gives 404; the malformed ones below give 400.
  EXPECT_EQ(upload(1), 404u);  // nobody asked for it
  for (const auto* target : {"/__bridge/file?page=aaaa&id=x&index=0", "/__bridge/file?id=1&index=0",
                             "/__bridge/file?page=AAAA&id=1&index=0", "/__bridge/file?page=&id=1&index=0"})
    EXPECT_EQ(send(request(http::verb::post, target, {{"Cookie", cookie()}})).result_int(), 400u) << target;
  // The path takes uploads only, so even a well-formed address gives 405 on GET.
  EXPECT_EQ(
      send(request(http::verb::get, "/__bridge/file?page=" + kPage + "&id=1&index=0", {{"Cookie", cookie()}}))
          .result_int(),
      405u);

  const auto id = askForFiles(*firstWindow, *first);
  EXPECT_EQ(upload(id), 200u);
  // The same id and index may be posted again while the request is open. The size limit is
  // inclusive: exactly kMaxFileBytes passes and one byte more is 413.
  EXPECT_EQ(upload(id, std::string(Window::kMaxFileBytes, 'x')), 200u);
  EXPECT_EQ(upload(id, std::string(Window::kMaxFileBytes + 1, 'x')), 413u);
  auto chunked =
      request(http::verb::post, "/__bridge/file?page=" + kPage + "&id=" + std::to_string(id) + "&index=1",
              {{"Cookie", cookie()}});
  // Switching to chunked removes Content-Length, so the server cannot refuse by the announced size
  // and has to count the bytes as they arrive.
  chunked.chunked(true);
  chunked.body() = std::string(Window::kMaxFileBytes + 1, 'y');
  EXPECT_EQ(send(std::move(chunked)).result_int(), 413u);

  // Each tab numbers its requests itself; its page id tells whose file it is.
  const std::string otherPage(32, 'b');
  auto [second, secondStatus] = connect({{"Cookie", cookie()}}, otherPage);
  ASSERT_EQ(secondStatus, 101u);
  Window* secondWindow = nullptr;
  // Finds the new window by excluding the known one, without relying on the order of windows().
  for (auto* window : server_.windows())
    if (window != firstWindow) secondWindow = window;
  ASSERT_NE(secondWindow, nullptr);
  // The rest of the test needs this clash: both tabs have an open request with the same number, so
  // only the page id tells them apart.
  ASSERT_EQ(askForFiles(*secondWindow, *second), id);
  EXPECT_EQ(upload(id), 200u);
  EXPECT_EQ(upload(id, "bytes", otherPage), 200u);
  // The request number is open in two tabs, but no tab has this page id.
  EXPECT_EQ(upload(id, "bytes", std::string(32, 'c')), 404u);
  reply(*first, id);
  // The reply travels on the WebSocket and the upload on another connection, so either may arrive
  // first; the upload is repeated until the request is closed.
  EXPECT_TRUE(test::runUntil(io_, [&] { return upload(id) == 404u; }));
  // Closing the first tab's request leaves the second's open.
  EXPECT_EQ(upload(id, "bytes", otherPage), 200u);

  // A page that copies another's id: nobody can tell whose file it is.
  auto [copy, copyStatus] = connect({{"Cookie", cookie()}}, otherPage);
  ASSERT_EQ(copyStatus, 101u);
  Window* copyWindow = nullptr;
  for (auto* window : server_.windows())
    if (window != firstWindow && window != secondWindow) copyWindow = window;
  ASSERT_NE(copyWindow, nullptr);
  // The copy must wait under the same number as well, or there would be no conflict to see.
  ASSERT_EQ(askForFiles(*copyWindow, *copy), id);
  // Two waiting tabs match both page and id, so the file goes to neither.
  EXPECT_EQ(upload(id, "bytes", otherPage), 409u);
  reply(*second, id);
  // Only tabs still waiting count: once the second has replied, the copy is the single match and
  // gets the file. After its own reply nobody is left and the answer is 404.
  EXPECT_TRUE(test::runUntil(io_, [&] { return upload(id, "bytes", otherPage) == 200u; }));
  reply(*copy, id);
  EXPECT_TRUE(test::runUntil(io_, [&] { return upload(id, "bytes", otherPage) == 404u; }));
}

TEST_F(WebHostTest, AFileOfTheLargestSizeArrivesIntact) {
  auto [socket, status] = connect({{"Cookie", cookie()}});
  ASSERT_EQ(status, 101u);
  std::optional<std::vector<Window::ViewFile>> picked;
  // The handler runs when the tab's reply has been processed and writes to picked, which therefore
  // has to outlive it.
  asio::co_spawn(io_, server_.windows().front()->chooseFiles(false),
                 [&](std::exception_ptr e, std::vector<Window::ViewFile> files) {
                   EXPECT_FALSE(e);
                   picked = std::move(files);
                 });
  const auto id = readUntil(*socket, "request")["id"].get<std::uint64_t>();

  // Every byte value, in an order that shows a lost, doubled or moved block.
  std::string bytes(Window::kMaxFileBytes, '\0');
  std::uint32_t seed = 1;
  for (auto& byte : bytes) {
    // Unsigned arithmetic wraps at 32 bits by definition, so the sequence is the same on each run.
    // The first step gives 1664525 + 1013904223 = 1015568748.
    seed = seed * 1664525u + 1013904223u;
    // Takes the top byte, 60 for that first step. The lowest byte of such a generator repeats
    // after at most 256 steps, which could hide a moved block.
    byte = static_cast<char>(seed >> 24);
  }
  const auto target = "/__bridge/file?page=" + kPage + "&id=" + std::to_string(id) + "&index=0";
  // The bytes must arrive before the reply, because the reply closes the request. They come by
  // HTTP, while name, type and size come in the reply's list.
  ASSERT_EQ(send(request(http::verb::post, target, {{"Cookie", cookie()}}, bytes)).result_int(), 200u);
  sendText(*socket, R"({"type":"reply","id":)" + std::to_string(id) +
                        R"(,"value":[{"name":"big.bin","type":"application/octet-stream","size":)" +
                        std::to_string(bytes.size()) + "}]}");
  // Polls, since sendText returns once the message is written, not once the core has handled it.
  ASSERT_TRUE(test::runUntil(io_, [&] { return picked.has_value(); }));
  ASSERT_EQ(picked->size(), 1u);
  EXPECT_EQ(picked->front().name, "big.bin");
  EXPECT_EQ(picked->front().bytes.size(), bytes.size());
  // Compared as a plain truth value, so a failure does not print both buffers.
  EXPECT_TRUE(picked->front().bytes == bytes);
}

}  // namespace
}  // namespace tavrel
