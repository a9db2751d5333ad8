#pragma once
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/app/app.hpp"
#include "shell/common/asset_table.hpp"
#include "shell/web_host/web_host_access.hpp"
#include "shell/web_host/web_host_socket.hpp"

namespace tavrel {

// The web host: the view's assets, its bridge WebSocket at /bridge and its file uploads, served
// over HTTP on 127.0.0.1 to this machine's browser only (see WebHostAccess), on the core's
// io_context. Each open WebSocket is one Window.
class WebHostServer {
 public:
  // Listens on 127.0.0.1:`port`, a free port when 0; throws when it cannot.
  WebHostServer(App& app, const AssetTable& assets, unsigned short port = 0);

  unsigned short port() const { return port_; }
  // The address to open, with this launch's token.
  std::string entryAddress() const;

  void start();
  // The windows of the tabs connected now.
  std::vector<Window*> windows() const;
  // Closes the listener and every connection (their windows go). Run the loop until it settles
  // before destroying the server: the connections finish on it.
  void stop();

 private:
  using Response = http::response<http::string_body>;

  Task<void> acceptConnections();
  Task<void> serve(asio::ip::tcp::socket socket);
  Task<Response> receiveUpload(beast::tcp_stream& stream, beast::flat_buffer& buffer,
                               http::request_parser<http::empty_body>& header, bool& keepAlive);
  Response assetResponse(const http::request_header<>& request, std::string_view path) const;
  Response redirectWithCookie() const;
  void addSecurityHeaders(Response& response) const;

  App& app_;
  const AssetTable& assets_;
  asio::ip::tcp::acceptor acceptor_;
  unsigned short port_;
  WebHostAccess access_;
  std::string policy_;
  std::set<beast::tcp_stream*> connections_;
  std::set<std::shared_ptr<WebHostSocket>> sockets_;
};

}  // namespace tavrel
