#pragma once
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/platform/asio.hpp"
#include "core/services/http_types.hpp"

namespace tavrel::test {

// Lets a server handler and a test take turns without sleeping: each open() lets one pass().
class Turnstile {
 public:
  explicit Turnstile(asio::io_context& io);
  void open();
  Task<void> pass();

 private:
  asio::steady_timer wake_;
  int open_ = 0;
};

struct ReceivedRequest {
  std::string method;
  std::string target;
  HttpHeaders headers;
  std::string body;
};

// An HTTPS server on 127.0.0.1 with the test certificate, run on the test's own io_context.
// A handler per path writes the answer as raw bytes, so that a test controls each of them; the
// connection closes when the handler returns. Unknown paths get a 404.
class TlsTestServer {
 public:
  using Stream = asio::ssl::stream<asio::ip::tcp::socket>;

  class Exchange {
   public:
    Exchange(TlsTestServer& server, Stream& stream, const ReceivedRequest& request)
        : request(request), server_(server), stream_(stream) {}
    const ReceivedRequest& request;
    Task<void> write(std::string bytes);
    // A whole response: "HTTP/1.1 " + statusLine, the headers, Content-Length and the body.
    Task<void> reply(std::string statusLine, std::string body, HttpHeaders headers = {});
    // Completes when the client ends the connection.
    Task<void> waitForClose();

   private:
    TlsTestServer& server_;
    Stream& stream_;
  };
  using Handler = std::function<Task<void>(Exchange&)>;

  explicit TlsTestServer(asio::io_context& io);
  void on(std::string path, Handler handler) { handlers_[std::move(path)] = std::move(handler); }

  unsigned short port() const { return port_; }
  std::string url(std::string_view path) const;
  std::string pattern() const;  // the allowlist pattern for this server
  int connections() const { return connections_; }
  int disconnects() const { return disconnects_; }  // ends seen by waitForClose()
  const std::vector<ReceivedRequest>& requests() const { return requests_; }

 private:
  Task<void> acceptLoop();
  Task<void> serve(asio::ip::tcp::socket socket);

  asio::ssl::context tls_;
  asio::ip::tcp::acceptor acceptor_;
  unsigned short port_;
  std::map<std::string, Handler, std::less<>> handlers_;
  int connections_ = 0;
  int disconnects_ = 0;
  std::vector<ReceivedRequest> requests_;
};

}  // namespace tavrel::test
