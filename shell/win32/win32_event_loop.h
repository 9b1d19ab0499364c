#pragma once
// The thread's Win32 message loop behind the shell's event loop. Posted work goes through a
// message-only window, so it keeps flowing inside the system's modal loops (moving, sizing,
// dialogs). Window procedures run their work through guard().

#include <windows.h>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

#include "shell/handler_guard.h"
#include "shell/platform.h"

namespace kestrav::win32 {

class Win32EventLoop : public platform::EventLoop, public platform::HandlerGuard {
 public:
  // On the main thread: the loop belongs to the thread that creates it.
  Win32EventLoop();
  ~Win32EventLoop() override;

  int run(std::function<void()> on_ready) override;
  void post(std::function<void()> task) override;
  void request_exit(int code) override;
  // Like post(), but runs the task at once when called on the loop's thread with nothing posted
  // before it still waiting.
  void run_in_order(std::function<void()> task);

  // Runs the thread's messages (get, translate, dispatch) until `done` holds. Throws
  // platform::Error when the loop is asked to end meanwhile, a handler fails, or getting a
  // message fails; the end request stays pending for the outer loop.
  void pump_until(const std::function<bool()>& done);

 private:
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void run_posted_tasks();
  void end_after_failure() noexcept override;

  HWND message_window_ = nullptr;
  DWORD thread_id_ = 0;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  bool wake_pending_ = false;
  std::atomic<int> exit_code_{0};
};

}  // namespace kestrav::win32
