/*
 * Serves the app's page, its file uploads and its WebSocket bridge over HTTP on the loopback
 * address. acceptConnections starts one serve coroutine per connection; serve loops over the
 * requests, asks access_ for a verdict, and then hands the connection to a WebHostSocket, takes an
 * upload or answers with an asset. A connection is listed in connections_ while it speaks HTTP and
 * its tab in sockets_ once it is a bridge, so stop can reach both kinds. An upload arrives as its
 * own request and finds its tab through sockets_ by page id and request id.
 */
#include "shell/web_host/web_host_server.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <vector>

#include "core/app/window.hpp"
#include "core/platform/log.hpp"
#include "shell/common/content_security_policy.hpp"
#include "shell/common/file_upload.hpp"
#include "shell/common/request_text.hpp"

namespace tavrel {
namespace {

using tcp = asio::ip::tcp;
constexpr auto kAsTuple = asio::as_tuple(asio::use_awaitable);
constexpr auto kIdleTime = std::chrono::seconds(60);
constexpr auto kUploadTime = std::chrono::minutes(5);
// How long a refused upload's remaining body is read and dropped, so the browser sees the answer.
constexpr auto kLingerTime = std::chrono::seconds(5);
constexpr std::size_t kLongestPageId = 64;

// The view names its page load with random hex digits.
bool isPageId(std::string_view text) {
  return !text.empty() && text.size() <= kLongestPageId &&
         text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

http::response<http::string_body> textResponse(http::status status, std::string text) {
  http::response<http::string_body> response{status, 11};
  response.set(http::field::content_type, "text/plain; charset=utf-8");
  response.body() = std::move(text);
  return response;
}

// Whether an Accept-Encoding list takes "br" (with a weight above zero).
bool acceptsBrotli(std::string_view list) {
  auto brotli = firstItem(list, ',', [](std::string_view item) {
    return beast::iequals(trimmed(item.substr(0, item.find(';'))), "br");
  });
  if (!brotli) return false;
  const auto semicolon = brotli->find(';');
  if (semicolon == std::string_view::npos) return true;
  const auto weight = trimmed(brotli->substr(semicolon + 1));
  // A weight is zero when nothing but the characters of "q=0." occurs in it: "q=0" and "q=0.000"
  // refuse brotli, while the 5 in "q=0.5" accepts it.
  return !(weight.starts_with("q=0") && weight.find_first_not_of("q=0.") == std::string_view::npos);
}

void logFailure(std::exception_ptr failure) {
  if (!failure) return;
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    log::error(std::string("web host connection failed: ") + e.what());
  }
}

// Reads and drops what the client still sends, then closes.
Task<void> lingerAndClose(beast::tcp_stream& stream) {
  boost::system::error_code ignored;
  // Ending only the sending side tells the client the answer is complete while reading goes on;
  // closing with unread bytes could reset the connection and lose the answer.
  stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  // Set once outside the loop, so a client that keeps sending cannot stretch the wait.
  stream.expires_after(kLingerTime);
  std::vector<char> sink(64 * 1024);
  for (;;) {
    auto [error, size] = co_await stream.async_read_some(asio::buffer(sink), kAsTuple);
    if (error) break;
  }
  stream.socket().close(ignored);
}

tcp::acceptor listenOnLoopback(asio::io_context& io, unsigned short port) {
  try {
    return tcp::acceptor(io, tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port));
  } catch (const boost::system::system_error& e) {
    throw std::runtime_error("could not listen on 127.0.0.1:" + std::to_string(port) + ": " +
                             e.code().message());
  }
}

}  // namespace

// Members are initialised in the order the class declares them: acceptor_ must come before port_,
// and port_ before access_ and policy_. The port is read back from the bound socket, so port 0
// ends as the number the system chose in the cookie name, the policy and the entry address.
WebHostServer::WebHostServer(App& app, const AssetTable& assets, unsigned short port)
    : app_(app),
      assets_(assets),
      acceptor_(listenOnLoopback(app.io(), port)),
      port_(acceptor_.local_endpoint().port()),
      access_(port_, WebHostAccess::newToken()),
      policy_(contentSecurityPolicy(app.config(), {"ws://127.0.0.1:" + std::to_string(port_),
                                                   "ws://localhost:" + std::to_string(port_)})) {}

std::string WebHostServer::entryAddress() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/?token=" + access_.token();
}

void WebHostServer::start() {
  asio::co_spawn(acceptor_.get_executor(), acceptConnections(), logFailure);
}

std::vector<Window*> WebHostServer::windows() const {
  std::vector<Window*> open;
  for (const auto& tab : sockets_)
    if (auto* window = tab->window()) open.push_back(window);
  return open;
}

// Closing makes the pending operations fail, and the coroutines then unwind on the executor. They
// still use connections_ and sockets_ while doing so, so the server must outlive them.
void WebHostServer::stop() {
  boost::system::error_code ignored;
  acceptor_.close(ignored);
  for (auto* stream : connections_) stream->socket().close(ignored);
  for (const auto& socket : sockets_) socket->close();
}

Task<void> WebHostServer::acceptConnections() {
  while (acceptor_.is_open()) {
    auto [error, socket] = co_await acceptor_.async_accept(kAsTuple);
    if (error == asio::error::operation_aborted || !acceptor_.is_open()) break;
    if (error) {
      // Out of descriptors, most likely: give the open connections a moment to end.
      log::warn("web host could not accept a connection: " + error.message());
      // Without a pause a lasting error would turn this loop into a busy one.
      asio::steady_timer pause(acceptor_.get_executor(), std::chrono::milliseconds(100));
      co_await pause.async_wait(kAsTuple);
      continue;
    }
    asio::co_spawn(acceptor_.get_executor(), serve(std::move(socket)), logFailure);
  }
}

Task<void> WebHostServer::serve(tcp::socket socket) {
  beast::tcp_stream stream(std::move(socket));
  connections_.insert(&stream);
  bool tracked = true;
  // Takes the stream off the list on each way out, exceptions included. It is declared after
  // stream and so destroyed before it, which keeps pointers to dead streams out of connections_.
  struct Untrack {
    std::set<beast::tcp_stream*>& connections;
    beast::tcp_stream* stream;
    bool& tracked;
    ~Untrack() {
      if (tracked) connections.erase(stream);
    }
  } untrack{connections_, &stream, tracked};

  // Kept across requests, because a read may take in bytes past the header: the start of a body or
  // the next request.
  beast::flat_buffer buffer;
  for (;;) {
    http::request_parser<http::empty_body> parser;
    // Any declared length passes here; the upload's own limit answers it with a 413.
    parser.body_limit(boost::none);
    // Covers the wait for the next request, its header and the answer, unless an upload sets a new
    // limit on the way.
    stream.expires_after(kIdleTime);
    if (auto [error, size] = co_await http::async_read_header(stream, buffer, parser, kAsTuple); error)
      co_return;
    const auto& request = parser.get();
    const bool head = request.method() == http::verb::head;
    // A body this server does not read ends the connection after the answer.
    bool keepAlive = request.keep_alive() && parser.is_done();
    Response response;
    switch (access_.check(request)) {
      case WebHostAccess::Verdict::Refused:
        response = textResponse(http::status::forbidden, "Forbidden");
        keepAlive = false;
        break;
      case WebHostAccess::Verdict::GrantCookie:
        response = redirectWithCookie();
        break;
      case WebHostAccess::Verdict::Allowed: {
        const auto target = splitTarget(request.target());
        const auto& path = target.path;
        const auto page = queryValue(target.query, "page");
        if (beast::websocket::is_upgrade(request) && path == "/bridge" && !(page && isPageId(*page))) {
          response = textResponse(http::status::bad_request, "The bridge address needs the page's id");
          keepAlive = false;
        } else if (beast::websocket::is_upgrade(request) && path == "/bridge") {
          // The stream is about to move into the tab, so its pointer here must go first; from then
          // on stop reaches the connection through sockets_.
          connections_.erase(&stream);
          tracked = false;
          auto tab = std::make_shared<WebHostSocket>(app_, std::move(stream), std::string(*page));
          sockets_.insert(tab);
          std::exception_ptr failure;
          try {
            // This coroutine stays here for as long as the tab runs. A failure is held until the
            // tab has left sockets_, then passed on to logFailure.
            co_await tab->run(parser.release());
          } catch (...) {
            failure = std::current_exception();
          }
          sockets_.erase(tab);
          if (failure) std::rethrow_exception(failure);
          co_return;
        } else if (path == kFileUploadPath) {
          response = co_await receiveUpload(stream, buffer, parser, keepAlive);
        } else {
          response = assetResponse(request, path);
        }
      }
    }
    addSecurityHeaders(response);
    response.keep_alive(keepAlive);
    response.prepare_payload();
    // Content-Length was set from the full body just above, so a HEAD answer states the size
    // without sending the bytes.
    if (head) response.body().clear();
    if (auto [error, size] = co_await http::async_write(stream, response, kAsTuple); error) co_return;
    if (!keepAlive) break;
  }
  co_await lingerAndClose(stream);
}

// The body is read only after the method, the address, the declared length and the waiting tab
// have passed. A refusal before that leaves keepAlive as serve set it, false when a body is
// pending, so its bytes are not taken for the next request.
Task<WebHostServer::Response> WebHostServer::receiveUpload(beast::tcp_stream& stream,
                                                           beast::flat_buffer& buffer,
                                                           http::request_parser<http::empty_body>& header,
                                                           bool& keepAlive) {
  const auto& request = header.get();
  if (request.method() != http::verb::post) {
    auto response = textResponse(http::status::method_not_allowed, "Files are posted here");
    response.set(http::field::allow, "POST");
    co_return response;
  }
  auto upload = parseFileUpload(splitTarget(request.target()).query);
  if (!upload)
    co_return textResponse(http::status::bad_request, "The file address needs a numeric id and index");
  if (!isPageId(upload->page))
    co_return textResponse(http::status::bad_request, "The file address needs the page's id");
  auto tooLarge = [] {
    return textResponse(http::status::payload_too_large, "The file is larger than 20 MB");
  };
  // A body sent in chunks declares no length and meets the same limit during the read.
  if (auto length = header.content_length(); length && *length > Window::kMaxFileBytes) co_return tooLarge();

  // Which tab the file is for is settled before its bytes are read.
  std::vector<std::shared_ptr<WebHostSocket>> waiting;
  for (const auto& tab : sockets_)
    if (tab->pageId() == upload->page && tab->awaitsFiles(upload->requestId)) waiting.push_back(tab);
  if (waiting.empty()) co_return textResponse(http::status::not_found, "No window is waiting for this file");
  // Only two connections of one page load (a page that copied another's id) can both wait:
  // guessing could hand one's file to the other.
  if (waiting.size() > 1)
    co_return textResponse(http::status::conflict, "Several windows are waiting for files under this id");

  // The new parser takes over the header and its state, so header and request must not be used
  // from here on. serve lifted the body limit, so it is set again.
  http::request_parser<http::string_body> body(std::move(header));
  body.body_limit(Window::kMaxFileBytes);
  stream.expires_after(kUploadTime);
  // Such a client holds the file back until it gets this answer, so a refused upload need not be
  // sent at all.
  if (beast::iequals(body.get()[http::field::expect], "100-continue")) {
    http::response<http::empty_body> goOn{http::status::continue_, 11};
    if (auto [error, size] = co_await http::async_write(stream, goOn, kAsTuple); error)
      throw boost::system::system_error(error, "answering a file upload");
  }
  if (!body.is_done()) {
    auto [error, size] = co_await http::async_read(stream, buffer, body, kAsTuple);
    if (error == http::error::body_limit) co_return tooLarge();
    if (error) throw boost::system::system_error(error, "reading a file upload");
  }
  // The body has been read to its end, so the connection may serve another request if the client
  // wishes.
  keepAlive = body.get().keep_alive();
  // The tab may have closed during the read; the shared pointer in waiting keeps the object alive
  // for this call.
  waiting.front()->receiveFile(upload->requestId, upload->index, body.release().body());
  co_return textResponse(http::status::ok, "OK");
}

WebHostServer::Response WebHostServer::assetResponse(const http::request_header<>& request,
                                                     std::string_view path) const {
  if (request.method() != http::verb::get && request.method() != http::verb::head) {
    auto response = textResponse(http::status::method_not_allowed, "Method not allowed");
    response.set(http::field::allow, "GET, HEAD");
    return response;
  }
  const auto* asset = assets_.find(path);
  if (!asset) return textResponse(http::status::not_found, "Not found");
  Response response{http::status::ok, 11};
  response.set(http::field::content_type, asset->contentType);
  // One path has two encodings, and this keeps caches from giving brotli to a client that did not
  // ask for it.
  response.set(http::field::vary, "Accept-Encoding");
  if (acceptsBrotli(request[http::field::accept_encoding])) {
    response.set(http::field::content_encoding, "br");
    response.body() = std::string(asset->brotli);
  } else {
    response.body() = asset->bytes;
  }
  return response;
}

WebHostServer::Response WebHostServer::redirectWithCookie() const {
  // See Other makes the browser fetch "/" with GET, which takes the token out of the address and
  // sends the new cookie.
  Response response{http::status::see_other, 11};
  response.set(http::field::location, "/");
  response.set(http::field::set_cookie, access_.grantedCookie());
  return response;
}

void WebHostServer::addSecurityHeaders(Response& response) const {
  response.set("Content-Security-Policy", policy_);
  response.set("X-Content-Type-Options", "nosniff");
  response.set("Referrer-Policy", "no-referrer");
}

}  // namespace tavrel
