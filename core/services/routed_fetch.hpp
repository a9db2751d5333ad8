#pragma once
#include "core/platform/clock.hpp"
#include "core/services/http_types.hpp"

namespace tavrel {

// Stands in for the web view's own fetch until a view is attached: it fails like an unreachable
// service.
class UnreachableTransport final : public HttpTransport {
 public:
  Task<HttpResponse> send(HttpRequest request) override;
};

// Picks the transport of a request: on the desktop the shell's HTTP service first, and the web
// view's own fetch when that refuses or fails (or off the desktop). The request's timeouts hold
// for the whole exchange, whichever transports carry it.
class RoutedFetch {
 public:
  // `shellHttp` is null when the page does not run inside the desktop shell.
  RoutedFetch(HttpTransport* shellHttp, HttpTransport& viewFetch, Clock& clock)
      : shellHttp_(shellHttp), viewFetch_(&viewFetch), clock_(clock) {}

  bool isDesktop() const { return shellHttp_ != nullptr; }
  void setViewFetch(HttpTransport& viewFetch) { viewFetch_ = &viewFetch; }

  // Throws HttpError when neither transport gives a response (TimedOut when time ran out).
  Task<HttpResponse> fetch(HttpRequest request);

 private:
  Task<HttpResponse> route(HttpRequest request);

  HttpTransport* shellHttp_;
  HttpTransport* viewFetch_;
  Clock& clock_;
};

}  // namespace tavrel
