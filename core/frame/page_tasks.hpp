#pragma once
#include <cstdint>
#include <memory>

#include "core/platform/asio.hpp"

namespace tavrel {

// The remote work a page model runs while it is on screen. When the model leaves the screen
// (is destroyed) every task it spawned is cancelled, and a resumed coroutine learns from its
// ticket that its answer no longer matters: the model is gone, or it started the same work anew.
class PageTasks {
  struct State;

 public:
  class Ticket {
   public:
    bool current() const;

   private:
    friend class PageTasks;
    Ticket(std::shared_ptr<const State> state, std::uint64_t generation)
        : state_(std::move(state)), generation_(generation) {}
    std::shared_ptr<const State> state_;
    std::uint64_t generation_;
  };

  explicit PageTasks(asio::any_io_executor executor);
  ~PageTasks();
  PageTasks(const PageTasks&) = delete;
  PageTasks& operator=(const PageTasks&) = delete;

  // A ticket of the current generation.
  Ticket ticket() const;
  // Starts a new generation: the tickets handed out before are no longer current.
  Ticket renew();
  // Runs `task` on the executor until it ends or the model leaves the screen. A failure that
  // escapes it is logged, never rethrown.
  void spawn(Task<void> task);

 private:
  asio::any_io_executor executor_;
  std::shared_ptr<State> state_;
};

}  // namespace tavrel
