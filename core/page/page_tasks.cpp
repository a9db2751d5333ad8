#include "core/page/page_tasks.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>
#include <set>

#include "core/platform/log.hpp"
#include "core/platform/release_later.hpp"

namespace tavrel {

// What the tasks of one window share.
struct PageTasks::Scope {
  explicit Scope(asio::any_io_executor executor) : executor(std::move(executor)) {}
  asio::any_io_executor executor;
  bool open = true;
  std::size_t running = 0;        // tasks of every group, cancelled ones included, until they end
  std::set<Group*> groups;        // of the PageTasks objects still alive
  std::shared_ptr<void> remains;  // held from close() until the last task ended
};

// The tickets handed out since the last cancel() or restart().
struct PageTasks::Epoch {
  bool current = true;
};

// One PageTasks object's part; its running tasks keep it.
struct PageTasks::Group {
  explicit Group(std::shared_ptr<Scope> scope) : scope(std::move(scope)) {}
  std::shared_ptr<Scope> scope;
  std::shared_ptr<Epoch> epoch = std::make_shared<Epoch>();
  std::set<std::shared_ptr<asio::cancellation_signal>> running;  // not cancelled yet

  void cancel() {
    epoch->current = false;
    epoch = std::make_shared<Epoch>();
    // Emitting may end a task at once; the copy keeps every signal alive meanwhile.
    const auto cancelled = std::exchange(running, {});
    for (const auto& signal : cancelled) signal->emit(asio::cancellation_type::terminal);
  }
};

// One task from its start until its completion handler ran or was dropped with the loop.
struct PageTasks::Running {
  Running(std::shared_ptr<Group> group, std::shared_ptr<asio::cancellation_signal> signal)
      : group(std::move(group)), signal(std::move(signal)) {}
  ~Running() {
    group->running.erase(signal);
    auto& scope = *group->scope;
    // The coroutine still detaches its handler from the signal after the completion handler
    // returned: the signal must outlive that, so it is released by a later turn of the loop.
    releaseLater(scope.executor, std::move(signal));
    if (--scope.running == 0 && !scope.open && scope.remains)
      releaseLater(scope.executor, std::move(scope.remains));
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  std::shared_ptr<Group> group;
  std::shared_ptr<asio::cancellation_signal> signal;
};

namespace {

// A task whose tickets went stale before it first ran must not start.
Task<void> startIfCurrent(PageTasks::Ticket ticket, Task<void> task) {
  if (!ticket.current()) co_return;
  co_await std::move(task);
}

}  // namespace

bool PageTasks::Ticket::current() const {
  return epoch_->current && scope_->open;
}

PageTasks::PageTasks(asio::any_io_executor executor)
    : group_(std::make_shared<Group>(std::make_shared<Scope>(std::move(executor)))) {
  group_->scope->groups.insert(group_.get());
}

PageTasks::PageTasks(PageTasks& window) : group_(std::make_shared<Group>(window.group_->scope)) {
  group_->scope->groups.insert(group_.get());
}

PageTasks::~PageTasks() {
  group_->scope->groups.erase(group_.get());
  group_->cancel();
}

PageTasks::Ticket PageTasks::ticket() const {
  return Ticket(group_->epoch, group_->scope);
}

void PageTasks::spawn(Task<void> task) {
  auto& scope = *group_->scope;
  if (!scope.open) return;
  auto signal = std::make_shared<asio::cancellation_signal>();
  group_->running.insert(signal);
  ++scope.running;
  auto running = std::make_unique<Running>(group_, signal);
  auto ticket = this->ticket();
  asio::co_spawn(scope.executor, startIfCurrent(ticket, std::move(task)),
                 asio::bind_cancellation_slot(
                     signal->slot(), [running = std::move(running), ticket](std::exception_ptr failure) {
                       if (!failure || !ticket.current()) return;
                       try {
                         std::rethrow_exception(failure);
                       } catch (const std::exception& e) {
                         log::warn(std::string("page task failed: ") + e.what());
                       }
                     }));
}

Task<void> PageTasks::run(Task<void> task) {
  const auto group = group_;  // the group may go while this waits
  auto& scope = *group->scope;
  if (!scope.open) throw boost::system::system_error(asio::error::operation_aborted);
  auto signal = std::make_shared<asio::cancellation_signal>();
  group->running.insert(signal);
  const auto state = co_await asio::this_coro::cancellation_state;
  auto awaiting = state.slot();
  if (awaiting.is_connected())
    awaiting.assign([signal](asio::cancellation_type type) { signal->emit(type); });
  std::exception_ptr failure;
  try {
    co_await asio::co_spawn(scope.executor, std::move(task),
                            asio::bind_cancellation_slot(signal->slot(), asio::use_awaitable));
  } catch (...) {
    failure = std::current_exception();
  }
  if (awaiting.is_connected()) awaiting.clear();
  group->running.erase(signal);
  releaseLater(scope.executor, std::move(signal));
  if (failure) std::rethrow_exception(failure);
}

void PageTasks::post(std::function<void()> action) {
  asio::post(group_->scope->executor, [ticket = ticket(), action = std::move(action)] {
    if (ticket.current()) action();
  });
}

void PageTasks::cancel() {
  group_->cancel();
}

void PageTasks::restart() {
  group_->epoch->current = false;
  group_->epoch = std::make_shared<Epoch>();
}

void PageTasks::close(std::shared_ptr<void> remains) {
  auto& scope = *group_->scope;
  scope.open = false;
  const auto groups = scope.groups;
  for (auto* group : groups) group->cancel();
  if (scope.running > 0) scope.remains = std::move(remains);
}

}  // namespace tavrel
