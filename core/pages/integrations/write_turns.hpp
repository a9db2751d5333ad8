#pragma once
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <memory>

#include "core/platform/asio.hpp"

namespace tavrel {

// Lets one writer at a time go on, in the order they asked. A turn is held by its Turn object and
// given up when that goes, even when its page went before it.
class WriteTurns {
  struct Line {
    // Never expires: waiters are woken by cancelling their waits, and re-arming it would cancel
    // the other waiters' too.
    explicit Line(const asio::any_io_executor& executor)
        : wake(executor, asio::steady_timer::time_point::max()) {}
    asio::steady_timer wake;
    bool taken = false;
  };

 public:
  class Turn {
   public:
    explicit Turn(std::shared_ptr<Line> line) : line_(std::move(line)) {}
    Turn(Turn&&) = default;
    ~Turn() {
      if (!line_) return;
      line_->taken = false;
      line_->wake.cancel();
    }

   private:
    std::shared_ptr<Line> line_;
  };

  explicit WriteTurns(const asio::any_io_executor& executor) : line_(std::make_shared<Line>(executor)) {}

  // Resolves once no other turn is held; fails with operation_aborted when cancelled. Waiters
  // are woken in the order they waited, so turns go in that order.
  Task<Turn> next() {
    auto line = line_;
    while (line->taken) {
      boost::system::error_code ec;
      co_await line->wake.async_wait(asio::redirect_error(asio::use_awaitable, ec));
      auto state = co_await asio::this_coro::cancellation_state;
      if (state.cancelled() != asio::cancellation_type::none)
        throw boost::system::system_error(asio::error::operation_aborted);
    }
    line->taken = true;
    co_return Turn(line);
  }

 private:
  std::shared_ptr<Line> line_;
};

}  // namespace tavrel
