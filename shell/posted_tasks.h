#pragma once
// The main thread's queue of posted tasks, the same for every backend. Tasks posted from any
// thread run on the main thread in the order they were posted, `on_ready` before all of them, one
// at a time through the loop's failure guard. A round runs the tasks that wait when it starts and
// stops after a failure; tasks posted meanwhile wait for the next round, so the backend's own
// events get their turn, and a task that pumps the backend's messages never sees a round nested
// inside its own. A backend supplies how to ask its main thread for a round and whether the
// caller is on that thread. Once closed the queue runs nothing more; a task is always destroyed
// outside the queue's lock and structures, since destroying one may post another.

#include <deque>
#include <functional>
#include <mutex>

#include "shell/handler_guard.h"
#include "shell/platform.h"

namespace kestrav::platform {

class PostedTaskLoop : public EventLoop, public HandlerGuard {
 public:
  void post(std::function<void()> task) final;
  // Like post(), but runs the task at once when called on the main thread with nothing posted
  // before it still waiting.
  void run_in_order(std::function<void()> task);
  void close() final;
  void run_on_main_thread(std::function<void()> task) final;

 protected:
  // Puts `on_ready` before everything posted; run() calls it first.
  void post_first(std::function<void()> task);
  // Main thread: one round, ended early when `stop` holds after a task. True when tasks remain,
  // and the round asked for stays asked for: the backend runs another one, and no further
  // request_round() comes meanwhile.
  bool run_round(const std::function<bool()>& stop = nullptr);

  // The queue's lock, held whenever the queue calls request_round().
  std::mutex& queue_mutex() { return mutex_; }
  bool tasks_waiting_locked() const { return !tasks_.empty(); }

 private:
  // Any thread: have the main thread call run_round() soon.
  virtual void request_round() = 0;
  // Main thread, with the queue's lock held: a round asked for will not be run.
  virtual void cancel_round() {}
  virtual bool on_main_thread() const = 0;

  void enqueue(std::function<void()> task, bool first);

  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  bool round_requested_ = false;
  bool closed_ = false;
};

}  // namespace kestrav::platform
