#pragma once
// The GTK main loop behind the shell's event loop. GTK's callbacks run their work through guard().

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

#include "shell/handler_guard.h"
#include "shell/platform.h"

namespace kestrav::gtk {

class GtkEventLoop : public platform::EventLoop, public platform::HandlerGuard {
 public:
  int run(std::function<void()> on_ready) override;
  void post(std::function<void()> task) override;
  void request_exit(int code) override;
  // Like post(), but runs the task at once when called on the main thread with nothing posted
  // before it still waiting.
  void run_in_order(std::function<void()> task);

 private:
  void enqueue(std::function<void()> task, bool first);
  static int drain(void* self);
  static int quit(void* self);
  void end_after_failure() noexcept override;

  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  bool drain_scheduled_ = false;
  std::atomic<int> exit_code_{0};
};

}  // namespace kestrav::gtk
