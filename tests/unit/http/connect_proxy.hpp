#pragma once
#include <boost/asio/ip/tcp.hpp>
#include <string>

#include "core/platform/asio.hpp"

namespace tavrel::test {

// A plain HTTP proxy on 127.0.0.1 that tunnels CONNECT requests to loopback ports.
class ConnectProxy {
 public:
  explicit ConnectProxy(asio::io_context& io);
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int tunnels() const { return tunnels_; }

 private:
  Task<void> acceptLoop();
  Task<void> tunnel(asio::ip::tcp::socket client);

  asio::ip::tcp::acceptor acceptor_;
  unsigned short port_;
  int tunnels_ = 0;
};

}  // namespace tavrel::test
