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

// Picks the transport of a request: the core's HTTP service first (desktop and web host), and
// the web view's own fetch when that fails to connect (or without it). A refusal by the
// allowlist is final; when both transports fail, the core's failure is the one reported. The
// request's timeouts hold for the whole exchange, whichever transports carry it.
class RoutedFetch {
 public:
  // `shellHttp` is the core's HTTP service, or null for the view's fetch alone.
  RoutedFetch(HttpTransport* shellHttp, HttpTransport& viewFetch, Clock& clock)
      : shellHttp_(shellHttp), viewFetch_(&viewFetch), clock_(clock) {}

  // The core's own HTTP service carries the calls (desktop and web host): the session then
  // exists only as the stored fallback.
  bool hasCoreHttp() const { return shellHttp_ != nullptr; }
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
