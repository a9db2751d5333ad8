#pragma once
#include <memory>

#include "core/platform/asio.hpp"

namespace tavrel {

// The remote work a page model runs while it is on screen. When the model leaves the screen
// (is destroyed) every task it spawned is cancelled, and a coroutine that resumes all the same
// (its answer was already on its way) learns from its ticket that the model is gone.
class PageTasks {
  struct State;

 public:
  class Ticket {
   public:
    bool current() const;

   private:
    friend class PageTasks;
    explicit Ticket(std::shared_ptr<const State> state) : state_(std::move(state)) {}
    std::shared_ptr<const State> state_;
  };

  explicit PageTasks(asio::any_io_executor executor);
  ~PageTasks();
  PageTasks(const PageTasks&) = delete;
  PageTasks& operator=(const PageTasks&) = delete;

  Ticket ticket() const { return Ticket(state_); }
  // Runs `task` on the executor until it ends or the model leaves the screen. A failure that
  // escapes it is logged, never rethrown.
  void spawn(Task<void> task);

 private:
  asio::any_io_executor executor_;
  std::shared_ptr<State> state_;
};

}  // namespace tavrel
