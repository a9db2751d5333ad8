/*
 * Accepts connections on a loopback port and tunnels them to another loopback port. The accept
 * loop starts a tunnel coroutine for every client, which reads the CONNECT request, connects to
 * the named port and then copies bytes in both directions. The coroutines use the proxy's members,
 * so it must outlive their work on the io_context.
 */
#include "tests/unit/http/connect_proxy.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>

namespace tavrel::test {
using asio::ip::tcp;

namespace {

// Errors end the copy with a normal return, and the caller depends on that to stop the opposite
// direction.
Task<void> pipe(tcp::socket& from, tcp::socket& to) {
  char buffer[16384];
  for (;;) {
    auto [readError, size] =
        co_await from.async_read_some(asio::buffer(buffer), asio::as_tuple(asio::use_awaitable));
    if (readError) co_return;
    auto [writeError, written] =
        co_await asio::async_write(to, asio::buffer(buffer, size), asio::as_tuple(asio::use_awaitable));
    if (writeError) co_return;
  }
}

}  // namespace

// Port 0 lets the system choose a free one. port_ is read from acceptor_, so acceptor_ must be
// declared first.
ConnectProxy::ConnectProxy(asio::io_context& io)
    : acceptor_(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)),
      port_(acceptor_.local_endpoint().port()) {
  asio::co_spawn(io, acceptLoop(), asio::detached);
}

Task<void> ConnectProxy::acceptLoop() {
  for (;;) {
    auto [error, socket] = co_await acceptor_.async_accept(asio::as_tuple(asio::use_awaitable));
    if (error) co_return;
    asio::co_spawn(acceptor_.get_executor(), tunnel(std::move(socket)), asio::detached);
  }
}

// "CONNECT 127.0.0.1:port HTTP/1.1" ... blank line; then bytes flow both ways until one side ends.
Task<void> ConnectProxy::tunnel(tcp::socket client) {
  using namespace asio::experimental::awaitable_operators;
  std::string head;
  auto [readError, size] = co_await asio::async_read_until(client, asio::dynamic_buffer(head), "\r\n\r\n",
                                                           asio::as_tuple(asio::use_awaitable));
  if (readError || !head.starts_with("CONNECT 127.0.0.1:")) co_return;
  const auto portText = head.substr(18, head.find(' ', 18) - 18);
  tcp::socket server(client.get_executor());
  auto [connectError] = co_await server.async_connect(
      tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(std::stoi(portText))),
      asio::as_tuple(asio::use_awaitable));
  if (connectError) co_return;
  ++tunnels_;
  const std::string established = "HTTP/1.1 200 Connection established\r\nX-Proxy: test\r\n\r\n";
  co_await asio::async_write(client, asio::buffer(established), asio::as_tuple(asio::use_awaitable));
  // The first copy to return cancels the other. Had it thrown, the operator would go on waiting
  // for the second.
  co_await (pipe(client, server) || pipe(server, client));
}

}  // namespace tavrel::test
