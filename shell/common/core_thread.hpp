#pragma once
#include <pthread.h>

#include <atomic>
#include <functional>
#include <future>
#include <optional>

#include "core/platform/asio.hpp"

namespace tavrel {

// The core's one thread: an io_context run on a thread with an 8 MiB stack (the core's
// coroutines and parsers need more than a default thread gives), on which the application
// context is built before anything else runs and destroyed after everything else.
class CoreThread {
 public:
  static constexpr std::size_t kStackBytes = 8u * 1024 * 1024;

  CoreThread() = default;
  ~CoreThread();
  CoreThread(const CoreThread&) = delete;
  CoreThread& operator=(const CoreThread&) = delete;

  asio::io_context& io() { return io_; }

  // Starts the thread, runs `build` there and waits for it; rethrows its failure, after which
  // the thread has ended. Then the thread runs the io_context until stop().
  void start(std::function<void()> build);
  // From any thread, once: runs `close` on the core thread (views and servers go), lets what
  // that cancelled finish, then runs `destroy` (the context goes) and ends the thread.
  void stop(std::function<void()> close, std::function<void()> destroy);
  // Waits for the thread to end.
  void join();

 private:
  static void* run(void* self);

  asio::io_context io_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
  std::function<void()> build_;
  std::function<void()> destroy_;
  std::promise<void> built_;
  std::atomic<bool> stopping_ = false;
  bool joinable_ = false;  // touched by the starting thread only
  pthread_t thread_{};
};

}  // namespace tavrel
