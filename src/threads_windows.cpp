#include <windows.h>

#include <string_view>

#include "base/windows_text.h"
#include "src/threads.h"

namespace kestrav {

namespace {

using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);

// Thread descriptions exist from Windows 10 1607 on, so the function is looked up by name.
void describe_thread(HANDLE thread, const std::string& name) {
  static const auto set_description =
      reinterpret_cast<SetThreadDescriptionFn>(reinterpret_cast<void*>(
          GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (set_description == nullptr) {
    return;
  }
  set_description(thread, widen(name).c_str());
}

struct ThreadStart {
  const std::string* name;
  const std::function<void()>* body;
};

DWORD WINAPI thread_main(LPVOID arg) {
  const auto* start = static_cast<const ThreadStart*>(arg);
  describe_thread(GetCurrentThread(), *start->name);
  (*start->body)();
  return 0;
}

}  // namespace

void prepare_main_thread() {
  describe_thread(GetCurrentThread(), "main");
  // So that an overflow of the main thread's stack still reaches the failure report.
  ULONG guarantee = 20480;
  SetThreadStackGuarantee(&guarantee);
}

std::optional<std::string> run_on_new_thread(const std::string& name, std::size_t stack_reservation,
                                             const std::function<void()>& body) {
  ThreadStart start{&name, &body};
  HANDLE thread = CreateThread(nullptr, stack_reservation, thread_main, &start,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) {
    return os_error_text(GetLastError());
  }
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return std::nullopt;
}

}  // namespace kestrav
