#pragma once
#include <memory>
#include <string>

#include "core/platform/asio.hpp"
#include "core/services/http_allowlist.hpp"
#include "core/services/http_types.hpp"

namespace tavrel {

struct HttpServiceOptions {
  HttpAllowlist allowlist;
  std::string extraCaFile;  // PEM file trusted in addition to the system's CAs; may be empty
};

// The shell's HTTP service: libcurl's multi interface driven on the core's io_context. Refuses
// (HttpError::Kind::Refused) any URL off the allowlist, redirects included; honours
// HTTPS_PROXY / NO_PROXY; delivers the body chunk by chunk as it arrives. A request is cancelled
// through the awaiting coroutine's cancellation slot, its body through the slot or cancel();
// both fail with "Request cancelled".
class HttpService final : public HttpTransport {
 public:
  HttpService(asio::io_context& io, HttpServiceOptions options);
  ~HttpService() override;
  HttpService(const HttpService&) = delete;
  HttpService& operator=(const HttpService&) = delete;

  Task<HttpResponse> send(HttpRequest request) override;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace tavrel
