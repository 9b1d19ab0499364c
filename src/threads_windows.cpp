/*
 * Runs a body on a new Win32 thread and waits for it, which keeps the borrowed name and body alive
 * until the thread is done.
 */
#include <windows.h>

#include "base/thread_setup.h"
#include "base/windows_text.h"
#include "src/threads.h"

namespace kestrav {

namespace {

struct ThreadStart {
  const std::string* name;
  const std::function<void()>* body;
};

DWORD WINAPI thread_main(LPVOID arg) {
  const auto* start = static_cast<const ThreadStart*>(arg);
  prepare_current_thread(start->name->c_str());
  (*start->body)();
  return 0;
}

}  // namespace

void prepare_main_thread() {
  prepare_current_thread("main");
}

std::optional<std::string> run_on_new_thread(const std::string& name, std::size_t stack_reservation,
                                             const std::function<void()>& body) {
  ThreadStart start{&name, &body};
  // With this flag the size is the reserved address space; without it, it would be the stack
  // committed at the start.
  HANDLE thread = CreateThread(nullptr, stack_reservation, thread_main, &start,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) {
    return os_error_text(GetLastError());
  }
  WaitForSingleObject(thread, INFINITE);
  // Closing the handle frees the thread object, which outlives the thread itself.
  CloseHandle(thread);
  return std::nullopt;
}

}  // namespace kestrav
