/*
 * Accepts loopback connections and serves each in its own coroutine: a TLS handshake when there is
 * a context, then a loop of read, handler and send until one side ends it. listen() must run
 * before start(), because the accept loop ends as soon as it finds the acceptor closed. The
 * coroutines are detached and use the server's handler and TLS context, so the server must outlive
 * them. Deadlines are set on the socket before each stage, and a missed one surfaces as an error
 * that ends the connection.
 */
#include "sandbox/https_server.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/chunk_encode.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <chrono>
#include <string>

#include "core/platform/log.hpp"

namespace tavrel::sandbox {
namespace {

namespace beast = boost::beast;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;
using namespace std::chrono_literals;

// Large enough for a 20 MB attachment carried as Base64 inside a JSON body.
constexpr std::uint64_t kBodyLimit = 64ull * 1024 * 1024;
constexpr auto kHandshakeTimeout = 30s;
// Set once per request, so it covers the wait for the header and the reading of the body together.
constexpr auto kIdleTimeout = 120s;
constexpr auto kWriteTimeout = 60s;

template <typename Stream>
class ChunkedStream final : public ResponseStream {
 public:
  explicit ChunkedStream(Stream& stream) : stream_(stream) {}
  Task<void> write(std::string_view data) override {
    if (data.empty()) co_return;  // an empty chunk would end the body
    // Renewed for each chunk, since a producer may pause between writes for longer than the
    // previous deadline allowed.
    beast::get_lowest_layer(stream_).expires_after(kWriteTimeout);
    co_await asio::async_write(stream_, http::make_chunk(asio::buffer(data.data(), data.size())),
                               asio::use_awaitable);
  }

 private:
  Stream& stream_;
};

template <typename Body>
void copyHeaders(http::response<Body>& message, const Response& response) {
  // insert, unlike set, keeps headers that share a name, such as several Set-Cookie lines.
  for (const auto& [name, value] : response.headers) message.insert(name, value);
}

Response serverError() {
  return Response::json(http::status::internal_server_error,
                        Json{{"error", "Internal error"}, {"code", "internal"}});
}

// Sends the answer; false when the connection must close afterwards.
template <typename Stream>
Task<bool> send(Stream& stream, const Request& request, Response& response) {
  auto& socket = beast::get_lowest_layer(stream);
  socket.expires_after(kWriteTimeout);
  // Takes precedence over `stream`. With a body of 100 bytes and a cut after 40, the header
  // announces Content-Length 100 and 40 bytes follow; a cut of 0 sends the header alone, and one
  // beyond the body sends all of it.
  if (response.cutAfterBytes) {
    http::response<http::empty_body> head{response.status, request.version()};
    copyHeaders(head, response);
    head.content_length(response.body.size());
    head.keep_alive(false);
    http::response_serializer<http::empty_body> serializer{head};
    co_await http::async_write_header(stream, serializer, asio::use_awaitable);
    const auto sent = std::min(*response.cutAfterBytes, response.body.size());
    if (sent > 0)
      co_await asio::async_write(stream, asio::buffer(response.body.data(), sent), asio::use_awaitable);
    // Closing the socket directly, with no TLS shutdown, makes the body break off for the client.
    // The orderly shutdown that serve() still attempts then fails, and its error is discarded.
    socket.close();
    co_return false;
  }
  if (response.stream) {
    http::response<http::empty_body> head{response.status, request.version()};
    copyHeaders(head, response);
    head.chunked(true);
    head.keep_alive(request.keepAlive());
    http::response_serializer<http::empty_body> serializer{head};
    co_await http::async_write_header(stream, serializer, asio::use_awaitable);
    ChunkedStream<Stream> chunks(stream);
    co_await response.stream(chunks);
    // The producer may have worked on after its last write, so the closing chunk needs a deadline
    // of its own.
    socket.expires_after(kWriteTimeout);
    co_await asio::async_write(stream, http::make_chunk_last(), asio::use_awaitable);
    co_return request.keepAlive();
  }
  http::response<http::string_body> message{response.status, request.version()};
  copyHeaders(message, response);
  message.body() = std::move(response.body);
  message.keep_alive(request.keepAlive());
  // Derives Content-Length from the body, so it has to come after the body is assigned.
  message.prepare_payload();
  co_await http::async_write(stream, message, asio::use_awaitable);
  co_return request.keepAlive();
}

template <typename Stream>
Task<void> sendPlain(Stream& stream, http::status status, std::string_view text) {
  // The request could not be read, so there is no version to mirror: the answer is fixed at
  // HTTP/1.1.
  http::response<http::string_body> message{status, 11};
  message.set(http::field::content_type, "text/plain; charset=utf-8");
  message.body() = std::string(text);
  message.keep_alive(false);
  message.prepare_payload();
  beast::get_lowest_layer(stream).expires_after(kWriteTimeout);
  co_await http::async_write(stream, message, asio::use_awaitable);
}

// Only a request that arrived malformed or too large gets an answer; a peer that went away
// gets none.
template <typename Stream>
Task<void> answerUnreadable(Stream& stream, const boost::system::error_code& error) {
  // Tested first because body_limit belongs to the same category as the parse errors below and
  // would otherwise be answered with 400.
  if (error == http::error::body_limit)
    co_await sendPlain(stream, http::status::payload_too_large, "Request body too large");
  else if (error.category() == http::make_error_code(http::error::bad_method).category() &&
           error != http::error::end_of_stream && error != http::error::partial_message)
    co_await sendPlain(stream, http::status::bad_request, "Bad request");
}

// Reads each request of one connection and sends the handler's answer, until either side ends it.
template <typename Stream>
Task<void> serveRequests(Stream& stream, const HttpsServer::Handler& handler) {
  // Lives across requests: a read may take in bytes of the next request, and these must still be
  // there for the next parser.
  beast::flat_buffer buffer;
  for (;;) {
    http::request_parser<http::string_body> parser;
    // Must precede the header read, which already refuses a declared Content-Length above the
    // limit.
    parser.body_limit(kBodyLimit);
    beast::get_lowest_layer(stream).expires_after(kIdleTimeout);
    auto [readError, ignored] =
        co_await http::async_read_header(stream, buffer, parser, asio::as_tuple(asio::use_awaitable));
    if (readError) {
      co_await answerUnreadable(stream, readError);
      break;
    }
    // Such a client holds its body back until told to go on, which is why header and body are read
    // in two steps.
    if (beast::iequals(parser.get()[http::field::expect], "100-continue")) {
      http::response<http::empty_body> proceed{http::status::continue_, parser.get().version()};
      co_await http::async_write(stream, proceed, asio::use_awaitable);
    }
    auto [bodyError, size] =
        co_await http::async_read(stream, buffer, parser, asio::as_tuple(asio::use_awaitable));
    if (bodyError) {
      co_await answerUnreadable(stream, bodyError);
      break;
    }

    Request request(parser.release());
    // Stays empty when the handler throws. The 500 is then sent after the catch block, because
    // co_await is not allowed inside one.
    std::optional<Response> answer;
    try {
      answer = co_await handler(request);
    } catch (const std::exception& e) {
      log::error("sandbox: " + std::string(request.methodName()) + " " + request.path() +
                 " failed: " + e.what());
    }
    Response response = answer ? std::move(*answer) : serverError();
    log::info(std::string(request.methodName()) + " " + request.path() + " " +
              std::to_string(static_cast<unsigned>(response.status)));
    if (!co_await send(stream, request, response)) break;
  }
}

}  // namespace

HttpsServer::HttpsServer(asio::io_context& io, asio::ssl::context* tls, Handler handler)
    : io_(io), tls_(tls), handler_(std::move(handler)), acceptor_(io) {}

unsigned short HttpsServer::listen(unsigned short port) {
  const asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
  acceptor_.open(endpoint.protocol());
  acceptor_.set_option(asio::socket_base::reuse_address(true));
  acceptor_.bind(endpoint);
  acceptor_.listen();
  // Asked of the socket rather than taken from the argument, since with port 0 the system makes
  // the choice at bind.
  return acceptor_.local_endpoint().port();
}

void HttpsServer::start() {
  asio::co_spawn(io_, acceptLoop(), asio::detached);
}

// Closing cancels the pending accept, which ends acceptLoop() with operation_aborted. Connections
// already accepted carry on.
void HttpsServer::stop() {
  boost::system::error_code ignored;
  acceptor_.close(ignored);
}

Task<void> HttpsServer::acceptLoop() {
  while (acceptor_.is_open()) {
    auto [error, socket] = co_await acceptor_.async_accept(asio::as_tuple(asio::use_awaitable));
    if (error == asio::error::operation_aborted) co_return;
    if (error) continue;  // e.g. out of descriptors for a moment
    asio::co_spawn(io_, serve(std::move(socket)), asio::detached);
  }
}

Task<void> HttpsServer::serve(asio::ip::tcp::socket socket) {
  try {
    if (!tls_) {
      beast::tcp_stream stream(std::move(socket));
      co_await serveRequests(stream, handler_);
      boost::system::error_code ignored;
      stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
      co_return;
    }
    TlsStream stream(std::move(socket), *tls_);
    beast::get_lowest_layer(stream).expires_after(kHandshakeTimeout);
    co_await stream.async_handshake(asio::ssl::stream_base::server, asio::use_awaitable);
    co_await serveRequests(stream, handler_);
    // The peer may not answer the closing TLS message, so the wait is kept short and the result
    // ignored.
    beast::get_lowest_layer(stream).expires_after(5s);
    co_await stream.async_shutdown(asio::as_tuple(asio::use_awaitable));
  } catch (const boost::system::system_error&) {
    // The peer went away or timed out; nothing to answer.
  } catch (const std::exception& e) {
    log::error(std::string("sandbox: connection failed: ") + e.what());
  }
}

}  // namespace tavrel::sandbox
