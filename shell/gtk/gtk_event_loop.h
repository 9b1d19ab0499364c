#pragma once
// The GTK main loop behind the shell's event loop. GTK calls back through C frames, which an
// exception must not cross: every callback runs its work through guard(), which holds the first
// failure, ends the loop and lets run() rethrow it on the main thread.

#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>

#include "shell/platform.h"

namespace kestrav::gtk {

class GtkEventLoop : public platform::EventLoop {
 public:
  int run(std::function<void()> on_ready) override;
  void post(std::function<void()> task) override;
  void request_exit(int code) override;
  // Like post(), but runs the task at once when called on the main thread with nothing posted
  // before it still waiting.
  void run_in_order(std::function<void()> task);

  template <typename Work>
  void guard(Work&& work) noexcept {
    try {
      work();
    } catch (...) {
      fail(std::current_exception());
    }
  }

  // For callbacks that answer GTK: `fallback` is the answer when the work fails.
  template <typename Result, typename Work>
  Result guard(Result fallback, Work&& work) noexcept {
    try {
      return work();
    } catch (...) {
      fail(std::current_exception());
      return fallback;
    }
  }

 private:
  void enqueue(std::function<void()> task, bool first);
  static int drain(void* self);
  static int quit(void* self);
  void fail(std::exception_ptr failure) noexcept;

  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  bool drain_scheduled_ = false;
  std::atomic<int> exit_code_{0};
  std::exception_ptr failure_;  // main thread only
};

}  // namespace kestrav::gtk
