#pragma once
// HTTPS/1.1 on loopback with keep-alive: reads each request, lets the handler answer (at once,
// cut short or streamed) and logs method, path and status. Without a TLS context it speaks plain
// HTTP (the human-check stand-in, which a browser must load without trusting the sandbox's CA).
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <functional>

#include "sandbox/http_message.hpp"

namespace tavrel::sandbox {

class HttpsServer {
 public:
  using Handler = std::function<Task<Response>(Request&)>;

  // `tls` null: plain HTTP.
  HttpsServer(asio::io_context& io, asio::ssl::context* tls, Handler handler);

  // Binds 127.0.0.1:`port` (0 picks a free port) and returns the bound port.
  unsigned short listen(unsigned short port);
  // Starts accepting connections on the io_context.
  void start();
  void stop();

 private:
  Task<void> acceptLoop();
  Task<void> serve(asio::ip::tcp::socket socket);

  asio::io_context& io_;
  asio::ssl::context* tls_;
  Handler handler_;
  asio::ip::tcp::acceptor acceptor_;
};

}  // namespace tavrel::sandbox
