#include "core/frame/page_tasks.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <set>

#include "core/platform/log.hpp"

namespace tavrel {

struct PageTasks::State {
  bool alive = true;
  std::set<std::shared_ptr<asio::cancellation_signal>> running;
};

namespace {

// A task whose page left the screen before the task first ran must not start.
Task<void> whileAlive(std::shared_ptr<const bool> alive, Task<void> task) {
  if (!*alive) co_return;
  co_await std::move(task);
}

}  // namespace

bool PageTasks::Ticket::current() const {
  return state_->alive;
}

PageTasks::PageTasks(asio::any_io_executor executor)
    : executor_(std::move(executor)), state_(std::make_shared<State>()) {}

PageTasks::~PageTasks() {
  state_->alive = false;
  const auto running = state_->running;
  for (const auto& signal : running) signal->emit(asio::cancellation_type::terminal);
}

void PageTasks::spawn(Task<void> task) {
  // The signal lives as long as the task: the completion handler holds it.
  auto signal = std::make_shared<asio::cancellation_signal>();
  state_->running.insert(signal);
  std::shared_ptr<const bool> alive(state_, &state_->alive);
  asio::co_spawn(executor_, whileAlive(std::move(alive), std::move(task)),
                 asio::bind_cancellation_slot(signal->slot(), [state = state_, signal, executor = executor_](
                                                                  std::exception_ptr failure) {
                   state->running.erase(signal);
                   // The coroutine still detaches its handler from the signal after this returns: the
                   // signal must outlive that, so it is released by a later turn of the loop.
                   asio::post(executor, [signal] {});
                   if (!failure || !state->alive) return;
                   try {
                     std::rethrow_exception(failure);
                   } catch (const std::exception& e) {
                     log::warn(std::string("page task failed: ") + e.what());
                   }
                 }));
}

}  // namespace tavrel
