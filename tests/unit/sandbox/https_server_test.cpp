/*
 * Starts an HTTPS server in-process with freshly made certificates and reads an event stream from
 * it with libcurl, to prove that each write leaves the server at once. The server runs on a second
 * thread inside `io.run`, while curl blocks the test thread. The two sides wait for each other:
 * the handler holds back its second event until the client's callback reports the first.
 */
#include "sandbox/https_server.hpp"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <filesystem>
#include <thread>

#include "sandbox/tls_certificates.hpp"

namespace tavrel::sandbox {
namespace {

struct Received {
  std::string body;
  std::function<void()> onFirstEvent;
};

// libcurl takes any return value other than the full byte count as a write error and aborts the
// transfer.
std::size_t receive(char* data, std::size_t size, std::size_t count, void* target) {
  auto& received = *static_cast<Received*>(target);
  received.body.append(data, size * count);
  // The search covers everything received so far, since the blank line that ends an event may be
  // split between two chunks. Clearing the callback afterwards makes it fire once.
  if (received.onFirstEvent && received.body.find("\n\n") != std::string::npos) {
    received.onFirstEvent();
    received.onFirstEvent = nullptr;
  }
  return size * count;
}

TEST(HttpsServer, StreamsEachWriteAsItHappens) {
  std::string dir = (std::filesystem::temp_directory_path() / "tavrel-server-XXXXXX").string();
  ASSERT_TRUE(mkdtemp(dir.data()));
  const auto files = ensureCertificates(dir);
  asio::io_context io;
  asio::ssl::context tls(asio::ssl::context::tls_server);
  configureServerContext(tls, files);
  // The second event is written only once the client has received the first: a buffered
  // stream would never get there.
  asio::steady_timer firstSeen(io, asio::steady_timer::time_point::max());
  HttpsServer server(io, &tls, [&](Request&) -> Task<Response> {
    co_return Response::streaming(
        http::status::ok, "text/event-stream", [&](ResponseStream& out) -> Task<void> {
          co_await out.write("data: one\n\n");
          // Cancelling the timer completes the wait with an error. Redirecting it into `woken`
          // keeps it from being thrown, which would end the stream before the second event.
          boost::system::error_code woken;
          co_await firstSeen.async_wait(asio::redirect_error(asio::use_awaitable, woken));
          co_await out.write("data: two\n\n");
        });
  });
  // Port 0 lets the system pick a free port, and the returned number goes into the URL.
  const auto port = server.listen(0);
  server.start();
  std::thread loop([&] { io.run(); });

  // The callback runs on curl's thread, but the timer belongs to the loop thread, so the cancel is
  // posted there.
  Received received{{}, [&] { asio::post(io, [&] { firstSeen.cancel(); }); }};
  CURL* curl = curl_easy_init();
  const auto url = "https://127.0.0.1:" + std::to_string(port) + "/events";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CAINFO, files.caCertificate.c_str());
  // If the first event were held back, both sides would wait forever; the limit turns that into a
  // failed result after 20 seconds.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, receive);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
  const auto result = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  // Stopping is posted as well, and the join must finish before the locals used by the loop are
  // destroyed.
  asio::post(io, [&] {
    server.stop();
    io.stop();
  });
  loop.join();
  std::filesystem::remove_all(dir);

  EXPECT_EQ(result, CURLE_OK);
  EXPECT_EQ(received.body, "data: one\n\ndata: two\n\n");
}

}  // namespace
}  // namespace tavrel::sandbox
