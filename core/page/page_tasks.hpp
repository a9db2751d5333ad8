#pragma once
#include <functional>
#include <memory>

#include "core/platform/asio.hpp"

namespace tavrel {

// The remote work a window and its page models run. A window holds the outermost group; each
// page model holds a group inside it. A group's tasks end (are cancelled, and their tickets stop
// being current) when the group is cancelled or destroyed, and every task inside a window ends
// when the window closes; the window itself goes only once none of them runs any more, so that
// a task that resumes after the end (its answer was already on its way) still finds everything
// it points to, and learns from its ticket that it must apply nothing.
class PageTasks {
  struct Scope;
  struct Epoch;
  struct Group;
  struct Running;

 public:
  class Ticket {
   public:
    bool current() const;

   private:
    friend class PageTasks;
    Ticket(std::shared_ptr<const Epoch> epoch, std::shared_ptr<const Scope> scope)
        : epoch_(std::move(epoch)), scope_(std::move(scope)) {}
    std::shared_ptr<const Epoch> epoch_;
    std::shared_ptr<const Scope> scope_;
  };

  // A window's own group.
  explicit PageTasks(asio::any_io_executor executor);
  // A page model's group inside its window's.
  explicit PageTasks(PageTasks& window);
  // cancel()
  ~PageTasks();
  PageTasks(const PageTasks&) = delete;
  PageTasks& operator=(const PageTasks&) = delete;

  Ticket ticket() const;
  // Runs `task` on the executor until it ends or is cancelled. A failure that escapes it is
  // logged, never rethrown. Once the window closed, nothing is started.
  void spawn(Task<void> task);
  // Awaits `task` as one of the group's tasks, for a wait that only a part of a task may be
  // ended by: cancel() (and the window closing) ends it with operation_aborted, as it ends the
  // spawned ones; so does the cancellation of the awaiting coroutine.
  Task<void> run(Task<void> task);
  // Runs `action` on a later turn of the loop, unless the group's tickets went stale meanwhile
  // (so it may capture what the group's owner owns).
  void post(std::function<void()> action);
  // Ends the group's running tasks: each is cancelled, and every ticket handed out so far stops
  // being current. Later tasks run as usual.
  void cancel();
  // Every ticket handed out so far stops being current; the running tasks go on to their end,
  // and what they still report is dropped.
  void restart();

  // On the window's group: cancels every task inside the window and starts no new one. `remains`
  // (what the tasks may still point to) is let go once none runs any more: at once when none
  // does, else on the executor after the last one ended (or when the loop is torn down).
  void close(std::shared_ptr<void> remains);

 private:
  std::shared_ptr<Group> group_;
};

}  // namespace tavrel
