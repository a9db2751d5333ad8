#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/app/view_channel.hpp"
#include "core/base/json_text.hpp"
#include "core/platform/async_queue.hpp"

namespace tavrel {

// The view answered a request with an error text, or went away.
class ViewRequestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Requests from the core to the view ("confirm", "clipboard", "saveFile", "fetch" …), each with
// an id the view's reply carries. Waiting requests may outlive this object (a window closing
// while they wait): they then fail and touch nothing of it.
class ViewRequests {
 public:
  explicit ViewRequests(ViewChannel& channel) : shared_(std::make_shared<Shared>(&channel)) {}
  ~ViewRequests();
  ViewRequests(const ViewRequests&) = delete;
  ViewRequests& operator=(const ViewRequests&) = delete;

  // Sends the request and waits for the reply's value; throws ViewRequestError.
  Task<json> ask(std::string kind, json args);
  // The id the next request will carry.
  std::uint64_t nextId() const { return shared_->nextId; }
  // Sends a request whose answers arrive as other messages (a fetch); returns its id.
  std::uint64_t send(const std::string& kind, json args);

  // A "reply" message from the view.
  void onReply(const json& message);
  // The view reloaded or disconnected: nothing pending will be answered.
  void failAll(const std::string& reason);

 private:
  struct Pending {
    explicit Pending(const asio::any_io_executor& executor) : answer(executor) {}
    AsyncQueue<json> answer;
  };
  struct Shared {
    explicit Shared(ViewChannel* channel) : channel(channel) {}
    ViewChannel* channel;  // null once the owner is gone
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, std::shared_ptr<Pending>> pending;
  };
  std::shared_ptr<Shared> shared_;
};

}  // namespace tavrel
