#pragma once
#include "core/services/http_types.hpp"

namespace tavrel {

// Stands in for the web view's own fetch until a view is attached: it fails like an unreachable
// service.
class UnreachableTransport final : public HttpTransport {
 public:
  Task<HttpResponse> send(HttpRequest request) override;
};

// Picks the transport of a request: on the desktop the shell's HTTP service first, and the web
// view's own fetch when that fails to connect (or off the desktop). A refusal by the allowlist
// is final; when both transports fail, the shell's failure is the one reported.
class RoutedFetch {
 public:
  // `shellHttp` is null when the page does not run inside the desktop shell.
  RoutedFetch(HttpTransport* shellHttp, HttpTransport& viewFetch)
      : shellHttp_(shellHttp), viewFetch_(&viewFetch) {}

  bool isDesktop() const { return shellHttp_ != nullptr; }
  void setViewFetch(HttpTransport& viewFetch) { viewFetch_ = &viewFetch; }

  // Throws HttpError when neither transport gives a response.
  Task<HttpResponse> fetch(HttpRequest request);

 private:
  HttpTransport* shellHttp_;
  HttpTransport* viewFetch_;
};

}  // namespace tavrel
