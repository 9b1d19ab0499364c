#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "base/thread_setup.h"
#include "base/windows_text.h"

namespace kestrav {

namespace {

constexpr ULONG kOverflowReportStack = 20480;

// The prepared threads' names, read by the overflow handler without allocating: a Win32 slot,
// since the toolchain's `thread_local` may allocate on first use.
DWORD name_slot = TLS_OUT_OF_INDEXES;
std::once_flag handler_installed;

using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);

// Thread descriptions exist from Windows 10 1607 on, so the function is looked up by name.
void describe_current_thread(const char* name) {
  static const auto set_description =
      reinterpret_cast<SetThreadDescriptionFn>(reinterpret_cast<void*>(
          GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (set_description != nullptr) {
    set_description(GetCurrentThread(), widen(name).c_str());
  }
}

// Runs on the overflowing thread, on the stack kept for it: no heap, no locks of the C runtime
// (the thread may hold them), and no return into code that might swallow the exception.
LONG WINAPI report_stack_overflow(EXCEPTION_POINTERS* exception) {
  if (exception->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  const auto* name = static_cast<const char*>(TlsGetValue(name_slot));
  char line[256];
  const int length =
      std::snprintf(line, sizeof line, "thread '%s' (%lu) has overflowed its stack\n",
                    name != nullptr ? name : "<unnamed>", GetCurrentThreadId());
  DWORD written = 0;
  if (length > 0) {
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line,
              static_cast<DWORD>(std::min(length, static_cast<int>(sizeof line) - 1)), &written,
              nullptr);
  }
  TerminateProcess(GetCurrentProcess(), EXCEPTION_STACK_OVERFLOW);
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void prepare_current_thread(const char* name) {
  std::call_once(handler_installed, [] {
    name_slot = TlsAlloc();
    AddVectoredExceptionHandler(1, report_stack_overflow);
  });
  TlsSetValue(name_slot, const_cast<char*>(name));
  ULONG guarantee = kOverflowReportStack;
  SetThreadStackGuarantee(&guarantee);
  describe_current_thread(name);
}

}  // namespace kestrav
