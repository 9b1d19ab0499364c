#include <windows.h>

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

// Copies `text` into [out, end), as much as fits; returns where it stopped.
char* append(char* out, char* end, const char* text) {
  while (*text != '\0' && out < end) {
    *out++ = *text++;
  }
  return out;
}

char* append_decimal(char* out, char* end, unsigned long value) {
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0 && out < end) {
    *out++ = digits[--count];
  }
  return out;
}

// Runs on the overflowing thread, on the stack kept for it: no heap, no locks of the C runtime
// (the thread may hold them, and its formatting takes them), and no return into code that might
// swallow the exception. A thread the program did not prepare has no stack kept and may handle
// its own overflow, so it is left to its own handlers.
LONG WINAPI report_stack_overflow(EXCEPTION_POINTERS* exception) {
  if (exception->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  const auto* name = static_cast<const char*>(TlsGetValue(name_slot));
  if (name == nullptr) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  char line[256];
  char* const end = line + sizeof line - 1;
  char* out = append(line, end, "thread '");
  out = append(out, end, name);
  out = append(out, end, "' (");
  out = append_decimal(out, end, GetCurrentThreadId());
  out = append(out, end, ") has overflowed its stack");
  *out++ = '\n';
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(out - line), &written,
            nullptr);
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

void lower_current_thread_priority() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

}  // namespace kestrav
