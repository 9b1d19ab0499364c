#pragma once
// The GTK main loop behind the shell's event loop: a round of posted tasks runs from an idle
// source. GTK's callbacks run their work through guard().

#include <atomic>
#include <functional>
#include <thread>

#include "shell/posted_tasks.h"

namespace kestrav::gtk {

class GtkEventLoop : public platform::PostedTaskLoop {
 public:
  GtkEventLoop();
  int run(std::function<void()> on_ready) override;
  void request_exit(int code) override;

 private:
  void request_round() override;
  void cancel_round() override;
  bool on_main_thread() const override;
  static int run_round_source(void* self);
  static int quit(void* self);
  void end_after_failure() noexcept override;

  // Recorded here rather than asked of the main context: once gtk_main has returned no thread
  // owns it, and the main thread's releases would be posted into a queue that runs no more.
  const std::thread::id main_thread_;
  std::atomic<int> exit_code_{0};
  unsigned round_source_ = 0;  // with the queue's lock
};

}  // namespace kestrav::gtk
