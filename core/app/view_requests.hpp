#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/app/view_channel.hpp"
#include "core/platform/async_queue.hpp"
#include "core/services/json_text.hpp"

namespace tavrel {

// The view answered a request with an error text, or went away.
class ViewRequestError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Requests from the core to the view ("confirm", "clipboard", "saveFile", "fetch" …), each with
// an id the view's reply carries.
class ViewRequests {
public:
  explicit ViewRequests(ViewChannel& channel) : channel_(channel) {}
  ~ViewRequests() { failAll("The window was closed"); }

  // Sends the request and waits for the reply's value; throws ViewRequestError.
  Task<json> ask(std::string kind, json args);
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
  ViewChannel& channel_;
  std::uint64_t nextId_ = 1;
  std::map<std::uint64_t, std::shared_ptr<Pending>> pending_;
};

}  // namespace tavrel
