#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "core/app/view_channel.hpp"
#include "core/app/view_requests.hpp"
#include "core/services/http_types.hpp"

namespace tavrel {

// The web view's own fetch, as a transport of the core: the view runs the request and streams
// the answer back (fetchHead, fetchChunk …, fetchEnd or fetchError).
class ViewFetch final : public HttpTransport {
public:
  ViewFetch(ViewRequests& requests, ViewChannel& channel) : requests_(requests), channel_(channel) {}
  ~ViewFetch() override { failAll("The window was closed"); }

  Task<HttpResponse> send(HttpRequest request) override;
  // A fetchHead / fetchChunk / fetchEnd / fetchError message.
  void onMessage(const json& message);
  void failAll(const std::string& reason);

private:
  class Body;
  struct Exchange;
  void forget(std::uint64_t id);

  ViewRequests& requests_;
  ViewChannel& channel_;
  std::map<std::uint64_t, std::shared_ptr<Exchange>> exchanges_;
};

}  // namespace tavrel
