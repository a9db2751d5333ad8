/*
 * Carries the bridge's texts between one browser tab and its core window. run accepts the upgrade,
 * opens the window and reads until the socket fails, handing each text message to the window. In
 * the other direction post and postAhead only queue, and a single writeQueued coroutine drains
 * both queues. Outgoing file requests and incoming replies are matched by id on the way through,
 * which is what awaitsFiles answers from.
 */
#include "shell/web_host/web_host_socket.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>

namespace tavrel {
namespace {

constexpr auto kAsTuple = asio::as_tuple(asio::use_awaitable);

// A negative, fractional or string id counts as none.
std::optional<std::uint64_t> idOf(const json& message) {
  auto id = message.find("id");
  if (id == message.end() || !id->is_number_unsigned()) return std::nullopt;
  return id->get<std::uint64_t>();
}

}  // namespace

WebHostSocket::WebHostSocket(App& app, beast::tcp_stream stream, std::string pageId)
    : app_(app), socket_(std::move(stream)), pageId_(std::move(pageId)) {}

Task<void> WebHostSocket::run(beast::http::request<beast::http::empty_body> upgrade) {
  // The WebSocket layer brings its own timeouts on the next line; the timer of the stream beneath
  // must be off or the two would compete.
  beast::get_lowest_layer(socket_).expires_never();
  socket_.set_option(beast::websocket::stream_base::timeout::suggested(beast::role_type::server));
  if (auto [error] = co_await socket_.async_accept(upgrade, kAsTuple); error) co_return;
  open_ = true;
  // open_ is already set, so what the window posts while it opens is queued, not dropped.
  window_ = Window::open(app_, *this, HostKind::WebHost);
  beast::flat_buffer buffer;
  for (;;) {
    auto [error, size] = co_await socket_.async_read(buffer, kAsTuple);
    if (error) break;
    if (socket_.got_text()) {
      auto text = beast::buffers_to_string(buffer.data());
      noteReply(text);
      window_->receive(text);
    }
    // Binary messages are consumed unread; left here, their bytes would precede the next text.
    buffer.consume(buffer.size());
  }
  // The tab is gone: its window goes with it, and nothing more is sent.
  open_ = false;
  window_.reset();
  fileRequests_.clear();
}

void WebHostSocket::post(std::string message) {
  queue(outbox_, std::move(message));
}

void WebHostSocket::postAhead(std::string message) {
  queue(aheadOutbox_, std::move(message));
}

// writing_ keeps this to one writer, as a Beast stream allows only one pending async_write. The
// request is noted before it is sent, so its id is known before an upload can name it.
void WebHostSocket::queue(std::deque<std::string>& outbox, std::string message) {
  if (!open_) return;
  noteFileRequest(message);
  outbox.push_back(std::move(message));
  if (writing_) return;
  writing_ = true;
  asio::co_spawn(
      socket_.get_executor(), [self = shared_from_this()] { return self->writeQueued(); }, asio::detached);
}

Task<void> WebHostSocket::writeQueued() {
  while (open_ && !(aheadOutbox_.empty() && outbox_.empty())) {
    // Picked afresh for each message: with a and b in outbox_, and c put ahead while a is being
    // written, the order is a, c, b.
    auto& outbox = aheadOutbox_.empty() ? outbox_ : aheadOutbox_;
    const auto message = std::move(outbox.front());  // kept in this frame while it is written
    outbox.pop_front();
    socket_.text(true);
    auto [error, size] = co_await socket_.async_write(asio::buffer(message), kAsTuple);
    if (error) break;
  }
  aheadOutbox_.clear();
  outbox_.clear();
  writing_ = false;
}

void WebHostSocket::close() {
  boost::system::error_code ignored;
  beast::get_lowest_layer(socket_).socket().close(ignored);
}

void WebHostSocket::receiveFile(std::uint64_t requestId, std::size_t index, std::string bytes) {
  if (window_) window_->receiveFile(requestId, index, std::move(bytes));
}

void WebHostSocket::noteFileRequest(const std::string& message) {
  // Only the rare message that can be such a request is read twice.
  if (message.find("\"chooseFiles\"") == std::string::npos &&
      message.find("\"takeDroppedFiles\"") == std::string::npos)
    return;
  auto request = parseJson(message);
  const auto kind = request && request->is_object() ? stringField(*request, "kind") : std::nullopt;
  if (!request || !request->is_object() || stringField(*request, "type") != "request" ||
      (kind != "chooseFiles" && kind != "takeDroppedFiles"))
    return;
  if (auto id = idOf(*request)) fileRequests_.insert(*id);
}

void WebHostSocket::noteReply(const std::string& message) {
  // The view's reply to a file request comes after all of its files.
  if (fileRequests_.empty() || !message.starts_with(R"({"type":"reply")")) return;
  auto reply = parseJson(message);
  if (!reply || !reply->is_object()) return;
  if (auto id = idOf(*reply)) fileRequests_.erase(*id);
}

}  // namespace tavrel
