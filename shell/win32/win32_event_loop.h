#pragma once
// The thread's Win32 message loop behind the shell's event loop. A round of posted tasks runs on
// a message to a message-only window, so posted work keeps flowing inside the system's modal
// loops (moving, sizing, dialogs). Window procedures run their work through guard().

#include <windows.h>

#include <atomic>
#include <functional>

#include "shell/posted_tasks.h"

namespace kestrav::win32 {

class Win32EventLoop : public platform::PostedTaskLoop {
 public:
  // On the main thread: the loop belongs to the thread that creates it.
  Win32EventLoop();
  ~Win32EventLoop() override;

  int run(std::function<void()> on_ready) override;
  void request_exit(int code) override;

  // Runs the thread's messages (get, translate, dispatch) until `done` holds. Throws
  // platform::Error when the loop is asked to end meanwhile, a handler fails, or getting a
  // message fails; the end request stays pending for the outer loop.
  void pump_until(const std::function<bool()>& done);

 private:
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void request_round() override;
  bool on_main_thread() const override;
  void end_after_failure() noexcept override;

  HWND message_window_ = nullptr;
  DWORD thread_id_ = 0;
  std::atomic<int> exit_code_{0};
};

}  // namespace kestrav::win32
