#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "core/app/view_channel.hpp"
#include "core/app/view_requests.hpp"
#include "core/services/http_types.hpp"

namespace tavrel {

// The web view's own fetch, as a transport of the core: the view runs the request and streams
// the answer back (fetchHead, fetchChunk …, fetchEnd or fetchError). Requests and bodies may
// outlive this object (a window closing mid-request): they then fail and touch nothing of it.
class ViewFetch final : public HttpTransport {
 public:
  ViewFetch(ViewRequests& requests, ViewChannel& channel)
      : requests_(requests), shared_(std::make_shared<Shared>(&channel)) {}
  ~ViewFetch() override;
  ViewFetch(const ViewFetch&) = delete;
  ViewFetch& operator=(const ViewFetch&) = delete;

  Task<HttpResponse> send(HttpRequest request) override;
  // A fetchHead / fetchChunk / fetchEnd / fetchError message.
  void onMessage(const json& message);
  void failAll(const std::string& reason);

 private:
  class Body;
  struct Exchange;
  struct Shared {
    explicit Shared(ViewChannel* channel) : channel(channel) {}
    ViewChannel* channel;  // null once the owner is gone
    std::map<std::uint64_t, std::shared_ptr<Exchange>> exchanges;
    // Tells the view to stop, and forgets the exchange.
    void cancel(std::uint64_t id);
  };

  ViewRequests& requests_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace tavrel
