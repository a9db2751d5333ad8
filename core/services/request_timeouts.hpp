#pragma once
#include "core/platform/clock.hpp"
#include "core/services/http_types.hpp"

namespace tavrel {

// An ordinary call (the Tavrel API, the account and document service, the conversation
// endpoints): one total limit, longer by the time its body takes to send on a slow link.
HttpTimeouts callTimeouts(const RequestBody& body);
// The agent's answer stream: it may run long, but may not stay silent long; sending its body
// (uploads) adds to the wait for the head and to the total.
HttpTimeouts streamTimeouts(const RequestBody& body);

// Runs `send` under `timeouts` on `clock`: fails with HttpError::Kind::TimedOut when the head or
// the whole exchange takes too long. Without an idle limit the body is read to its end (at most
// 64 MiB) before the response is given; with one, the response's body holds each read to the
// idle and total limits. The request that runs out of time is cancelled, which aborts its
// transfer.
Task<HttpResponse> sendWithin(Clock& clock, HttpTimeouts timeouts, Task<HttpResponse> send);

}  // namespace tavrel
