/*
 * Puts time limits on an HTTP exchange by racing its coroutines against the clock. callTimeouts
 * and streamTimeouts choose the limits from the size of the request body, and sendWithin applies
 * them. Without an idle limit the whole body is read inside a single race; with one, the response
 * comes back once its head is known, and TimedBody races each later read. The Clock is held by
 * reference and must outlive such a body.
 */
#include "core/services/request_timeouts.hpp"

#include <algorithm>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/this_coro.hpp>

namespace tavrel {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kCallLimit{60'000};
constexpr milliseconds kStreamLimit{30 * 60'000};
constexpr milliseconds kStreamSilence{120'000};
constexpr std::int64_t kSlowLinkBytesPerSecond = 32 * 1024;

// Multiplying first keeps the milliseconds of small bodies: 100 bytes give 100000 / 32768 = 3 ms,
// and 64 KiB give 2000 ms.
milliseconds sendingTime(const RequestBody& body) {
  return milliseconds(body ? static_cast<std::int64_t>(body->size()) * 1000 / kSlowLinkBytesPerSecond : 0);
}

HttpError timedOut() {
  return HttpError(HttpError::Kind::TimedOut, std::string(kRequestTimedOut));
}

// The smaller of the limits that are set; zero when none is.
milliseconds tighter(milliseconds a, milliseconds b) {
  if (a.count() <= 0) return b;
  if (b.count() <= 0) return a;
  return std::min(a, b);
}

// `work`, or HttpError(TimedOut) once `limit` passed first, `work` then being cancelled.
template <typename T>
Task<T> within(Clock& clock, milliseconds limit, Task<T> work) {
  // Zero means expired here, not unlimited, so callers handle an unset limit before they call.
  if (limit.count() <= 0) throw timedOut();
  auto executor = co_await asio::this_coro::executor;
  // The first to finish cancels the other, but the group completes only when both have ended: work
  // that is slow to react to cancellation delays the timeout too.
  auto [order, failure, result, waitFailure] =
      co_await asio::experimental::make_parallel_group(
          asio::co_spawn(executor, std::move(work), asio::deferred),
          asio::co_spawn(executor, clock.limitFor(limit), asio::deferred))
          .async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
  // Index 1 is the clock. If its wait ended with an exception, no limit has passed, and the
  // outcome of the work decides.
  if (order[0] == 1 && !waitFailure) throw timedOut();
  if (failure) std::rethrow_exception(failure);
  co_return std::move(result);
}

// A response body held to the idle limit between pieces and to the exchange's deadline.
class TimedBody final : public HttpBody {
 public:
  TimedBody(Clock& clock, std::shared_ptr<HttpBody> body, std::int64_t deadlineMs, milliseconds idle)
      : clock_(clock), body_(std::move(body)), deadlineMs_(deadlineMs), idle_(idle) {}

  Task<std::optional<std::string>> read() override {
    const auto left = milliseconds(deadlineMs_ > 0 ? deadlineMs_ - clock_.steadyMs() : 0);
    // An expired deadline must be caught before tighter(), which takes zero or less as no limit
    // and would fall back to the idle time.
    if (deadlineMs_ > 0 && left.count() <= 0) timedOut_ = true;
    if (timedOut_) {
      body_->cancel();
      throw timedOut();
    }
    // With 300000 ms left and an idle limit of 120000 the read gets 120000; with 5000 left it gets
    // 5000.
    const auto limit = tighter(left, idle_);
    std::optional<std::optional<std::string>> piece;
    try {
      piece = co_await within(clock_, limit, body_->read());
    } catch (const HttpError& e) {
      if (e.kind() != HttpError::Kind::TimedOut) throw;
      // The flag stays set, so every later read fails the same way instead of resuming a body that
      // was cancelled.
      timedOut_ = true;
    }
    if (timedOut_) {
      body_->cancel();
      throw timedOut();
    }
    co_return std::move(*piece);
  }
  void cancel() override { body_->cancel(); }

 private:
  Clock& clock_;
  std::shared_ptr<HttpBody> body_;
  std::int64_t deadlineMs_;  // 0: none
  milliseconds idle_;
  bool timedOut_ = false;
};

// A body read to its end already.
class ReadBody final : public HttpBody {
 public:
  explicit ReadBody(std::string text) : text_(std::move(text)) {}
  Task<std::optional<std::string>> read() override {
    // The whole text is one piece, even when it is empty, and the next read reports the end.
    if (std::exchange(given_, true)) co_return std::nullopt;
    co_return std::move(text_);
  }
  void cancel() override {
    given_ = true;
    text_.clear();
  }

 private:
  std::string text_;
  bool given_ = false;
};

// The response of `send` with its whole body, so that one limit holds for all of it.
Task<HttpResponse> readWhole(Task<HttpResponse> send) {
  auto response = co_await std::move(send);
  if (response.body) {
    auto text = co_await readAll(response);
    response.body = std::make_shared<ReadBody>(std::move(text));
  }
  co_return response;
}

}  // namespace

// For a 64 KiB body both limits are 60000 + 2000 = 62000 ms. No idle limit is set, which makes
// sendWithin read the body itself.
HttpTimeouts callTimeouts(const RequestBody& body) {
  const auto total = kCallLimit + sendingTime(body);
  return {.total = total, .head = total};
}

// For a 64 KiB body the total is 1802000 ms and the head 122000 ms. The idle limit gets no sending
// time, as it covers only the wait for pieces of the response.
HttpTimeouts streamTimeouts(const RequestBody& body) {
  const auto sending = sendingTime(body);
  return {.total = kStreamLimit + sending, .head = kStreamSilence + sending, .idle = kStreamSilence};
}

Task<HttpResponse> sendWithin(Clock& clock, HttpTimeouts timeouts, Task<HttpResponse> send) {
  const auto headLimit = tighter(timeouts.total, timeouts.head);
  if (headLimit.count() <= 0 && timeouts.idle.count() <= 0) co_return co_await std::move(send);
  // Without an idle limit the body is read here, under the one limit of the whole exchange.
  if (timeouts.idle.count() <= 0) co_return co_await within(clock, headLimit, readWhole(std::move(send)));
  // Fixed before sending, so time spent waiting for the head counts against the total: with a
  // total of 1802000 ms, a head that took 7000 leaves 1795000 for the body.
  const auto deadlineMs = timeouts.total.count() > 0 ? clock.steadyMs() + timeouts.total.count() : 0;
  HttpResponse response;
  if (headLimit.count() > 0)
    response = co_await within(clock, headLimit, std::move(send));
  else
    response = co_await std::move(send);
  if (response.body && (deadlineMs > 0 || timeouts.idle.count() > 0))
    response.body = std::make_shared<TimedBody>(clock, std::move(response.body), deadlineMs, timeouts.idle);
  co_return response;
}

}  // namespace tavrel
