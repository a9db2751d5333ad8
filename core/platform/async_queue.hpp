#pragma once
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <deque>
#include <exception>
#include <optional>

#include "core/platform/asio.hpp"

namespace tavrel {

// A queue filled by callbacks and drained by one awaiting coroutine, on the core thread.
// pop() yields the next item, or nothing once closed and empty; it rethrows the error given to
// close(), and fails with operation_aborted when the awaiting coroutine is cancelled.
template <typename T>
class AsyncQueue {
 public:
  explicit AsyncQueue(const asio::any_io_executor& executor) : wake_(executor) {}

  void push(T item) {
    items_.push_back(std::move(item));
    wake_.cancel();
  }
  void close(std::exception_ptr error = nullptr) {
    if (closed_) return;
    closed_ = true;
    error_ = error;
    wake_.cancel();
  }
  bool closed() const { return closed_; }
  std::size_t size() const { return items_.size(); }

  Task<std::optional<T>> pop() {
    while (items_.empty() && !closed_) {
      wake_.expires_at(asio::steady_timer::time_point::max());
      boost::system::error_code ec;
      co_await wake_.async_wait(asio::redirect_error(asio::use_awaitable, ec));
      auto state = co_await asio::this_coro::cancellation_state;
      if (state.cancelled() != asio::cancellation_type::none)
        throw boost::system::system_error(asio::error::operation_aborted);
    }
    if (!items_.empty()) {
      T item = std::move(items_.front());
      items_.pop_front();
      co_return item;
    }
    if (error_) std::rethrow_exception(error_);
    co_return std::nullopt;
  }

 private:
  asio::steady_timer wake_;
  std::deque<T> items_;
  bool closed_ = false;
  std::exception_ptr error_;
};

}  // namespace tavrel
