/*
 * Carries one thread through its life: start() builds the context there and waits, the io_context
 * runs until stop(), then leftovers drain and the context is destroyed on that same thread. A
 * promise hands the build's outcome back to the starter.
 */
#include "shell/common/core_thread.hpp"

#include <chrono>
#include <system_error>

namespace tavrel {
namespace {

// Long enough for cancelled transfers and closing sockets to report, short enough not to hold up quitting.
constexpr auto kDrainTime = std::chrono::seconds(1);

}  // namespace

CoreThread::~CoreThread() {
  stop([] {}, [] {});
  join();
}

void* CoreThread::run(void* self) {
  auto& thread = *static_cast<CoreThread*>(self);
  try {
    thread.build_();
  } catch (...) {
    thread.built_.set_exception(std::current_exception());
    return nullptr;
  }
  thread.built_.set_value();
  thread.io_.run();
  // A stopped io_context runs nothing until restarted; this lets handlers cancelled by `close`
  // finish before `destroy_` takes away what they may use.
  thread.io_.restart();
  thread.io_.run_for(kDrainTime);
  thread.destroy_();
  return nullptr;
}

void CoreThread::start(std::function<void()> build) {
  build_ = std::move(build);
  // Without this guard run() would return as soon as no work was pending.
  work_.emplace(io_.get_executor());
  auto built = built_.get_future();
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kStackBytes);
  const int failure = pthread_create(&thread_, &attributes, &CoreThread::run, this);
  pthread_attr_destroy(&attributes);
  if (failure != 0)
    throw std::system_error(failure, std::generic_category(), "could not start the core thread");
  joinable_ = true;
  try {
    built.get();
  } catch (...) {
    join();
    throw;
  }
}

void CoreThread::stop(std::function<void()> close, std::function<void()> destroy) {
  // Only the first call's callbacks are used, so the destructor's empty ones do nothing after an
  // explicit stop().
  if (stopping_.exchange(true)) return;
  destroy_ = std::move(destroy);
  asio::post(io_, [this, close = std::move(close)] {
    close();
    work_.reset();
    io_.stop();
  });
}

void CoreThread::join() {
  if (!joinable_) return;
  pthread_join(thread_, nullptr);
  joinable_ = false;
}

}  // namespace tavrel
