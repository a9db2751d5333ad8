/*
 * A small HTTPS server built from coroutines: the constructor binds a port and starts the accept
 * loop, which spawns a separate coroutine per connection to shake hands, read one request, record
 * it and run the handler for its path. Errors arrive as values through as_tuple, so a failing
 * client ends its own coroutine without an exception. Nothing moves until the io_context runs, and
 * the server must stay alive while its coroutines can still resume, because they use its members.
 */
#include "tests/unit/http/tls_test_server.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

namespace tavrel::test {
namespace http = boost::beast::http;
using asio::ip::tcp;

// The timer is set to the end of time, so in practice a wait on it ends by cancel() alone.
Turnstile::Turnstile(asio::io_context& io) : wake_(io, asio::steady_timer::time_point::max()) {}

void Turnstile::open() {
  // Counting makes an early open() last: two calls before anyone waits let two later passes
  // through at once.
  ++open_;
  wake_.cancel();
}

// Cancelling wakes every waiter, though one open() admits one of them, hence the loop. With two
// waiting and open_ at 1, the first takes it to 0 and the second waits again.
Task<void> Turnstile::pass() {
  while (open_ == 0) co_await wake_.async_wait(asio::as_tuple(asio::use_awaitable));
  --open_;
}

TlsTestServer::TlsTestServer(asio::io_context& io)
    : tls_(asio::ssl::context::tls_server),
      acceptor_(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
  tls_.use_certificate_chain_file(TAVREL_FIXTURES_DIR "/tls/server.pem");
  tls_.use_private_key_file(TAVREL_FIXTURES_DIR "/tls/server.key", asio::ssl::context::pem);
  // Binding to port 0 lets the system pick a free one; url() and pattern() need the real number.
  port_ = acceptor_.local_endpoint().port();
  asio::co_spawn(io, acceptLoop(), asio::detached);
}

std::string TlsTestServer::url(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::string TlsTestServer::pattern() const {
  return "https://127.0.0.1:" + std::to_string(port_) + "/**";
}

Task<void> TlsTestServer::acceptLoop() {
  for (;;) {
    auto [error, socket] = co_await acceptor_.async_accept(asio::as_tuple(asio::use_awaitable));
    if (error) co_return;
    // Counted before the handshake, so a client that rejects the certificate is included.
    ++connections_;
    asio::co_spawn(acceptor_.get_executor(), serve(std::move(socket)), asio::detached);
  }
}

Task<void> TlsTestServer::serve(tcp::socket socket) {
  Stream stream(std::move(socket), tls_);
  auto [handshakeError] =
      co_await stream.async_handshake(Stream::server, asio::as_tuple(asio::use_awaitable));
  if (handshakeError) co_return;
  boost::beast::flat_buffer buffer;
  http::request<http::string_body> message;
  auto [readError, size] =
      co_await http::async_read(stream, buffer, message, asio::as_tuple(asio::use_awaitable));
  if (readError) co_return;
  ReceivedRequest request{
      std::string(message.method_string()), std::string(message.target()), {}, message.body()};
  for (const auto& field : message)
    request.headers.push_back({std::string(field.name_string()), std::string(field.value())});
  // Recorded before the handler runs, so a test can inspect a request whose answer is still
  // pending. The exchange refers to the local copy, which stays put when the vector grows.
  requests_.push_back(request);

  Exchange exchange(*this, stream, request);
  // "/ok?x=1" is looked up as "/ok"; with no '?', find gives npos and the whole target is kept.
  const auto path = request.target.substr(0, request.target.find('?'));
  // A copy, so that a test may replace the handler while this one still runs.
  if (auto found = handlers_.find(path); found != handlers_.end()) {
    auto handler = found->second;
    co_await handler(exchange);
  } else {
    co_await exchange.reply("404 Not Found", "");
  }
}

Task<void> TlsTestServer::Exchange::write(std::string bytes) {
  // The by-value parameter keeps the bytes alive in the coroutine until the write ends. A write
  // error is dropped.
  co_await asio::async_write(stream_, asio::buffer(bytes), asio::as_tuple(asio::use_awaitable));
}

Task<void> TlsTestServer::Exchange::reply(std::string statusLine, std::string body, HttpHeaders headers) {
  std::string head = "HTTP/1.1 " + statusLine + "\r\n";
  for (const auto& header : headers) head += header.name + ": " + header.value + "\r\n";
  head += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  co_await write(head + body);
}

Task<void> TlsTestServer::Exchange::waitForClose() {
  char scratch[512];
  // Discards whatever still arrives; an end of stream or any other read error counts as the
  // disconnect.
  for (;;) {
    auto [error, size] =
        co_await stream_.async_read_some(asio::buffer(scratch), asio::as_tuple(asio::use_awaitable));
    if (error) break;
  }
  ++server_.disconnects_;
}

}  // namespace tavrel::test
