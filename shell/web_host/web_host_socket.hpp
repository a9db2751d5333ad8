#pragma once
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>

#include "core/app/app.hpp"
#include "core/app/view_channel.hpp"
#include "core/app/window.hpp"

namespace tavrel {

namespace beast = boost::beast;

// One browser tab of the web host: a WebSocket at /bridge carrying the bridge's JSON texts,
// with the core's Window for that tab alive exactly as long as the socket is open.
class WebHostSocket final : public ViewChannel, public std::enable_shared_from_this<WebHostSocket> {
 public:
  // `pageId`: the page load of the tab, which its file uploads name.
  WebHostSocket(App& app, beast::tcp_stream stream, std::string pageId);

  // Completes the upgrade, then serves the tab until the socket closes.
  Task<void> run(beast::http::request<beast::http::empty_body> upgrade);
  // From the core thread; the text goes out as one text frame, in order.
  void post(std::string message) override;
  void postAhead(std::string message) override;
  // Drops the connection (the server stops).
  void close();
  // The tab's window while the socket is open, else null.
  Window* window() const { return window_.get(); }
  const std::string& pageId() const { return pageId_; }

  // True while the core waits for the files of its file request `requestId`; with the page id it
  // tells the server which tab an upload belongs to.
  bool awaitsFiles(std::uint64_t requestId) const { return fileRequests_.contains(requestId); }
  void receiveFile(std::uint64_t requestId, std::size_t index, std::string bytes);

 private:
  void queue(std::deque<std::string>& outbox, std::string message);
  Task<void> writeQueued();
  void noteFileRequest(const std::string& message);
  void noteReply(const std::string& message);

  App& app_;
  beast::websocket::stream<beast::tcp_stream> socket_;
  std::string pageId_;
  Window::Ptr window_;
  std::deque<std::string> outbox_;
  std::deque<std::string> aheadOutbox_;  // sent before outbox_
  bool open_ = false;
  bool writing_ = false;
  std::set<std::uint64_t> fileRequests_;
};

}  // namespace tavrel
