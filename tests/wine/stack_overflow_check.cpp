// An overflow of a thread's stack is reported with one line naming the thread, on the main
// thread and on each kind of thread the program starts, and the process ends with the overflow's
// status. A thread the program did not prepare, which handles its own overflow, is left to it. The
// check runs itself once per case, with the case's name as its argument, and reads the child's
// standard error. Exit status 0 when every case is as expected.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <string_view>
#include <thread>

#include "base/bounded_worker.h"
#include "base/thread_pool.h"
#include "src/threads.h"

namespace {

volatile int never = -1;

// Each frame keeps a page of its own, so the guard page is reached in a few hundred calls.
[[gnu::noinline]] int overflow(int depth) {
  volatile char page[4096];
  page[depth % sizeof page] = static_cast<char>(depth);
  if (depth == never) {
    return 0;
  }
  return overflow(depth + 1) + page[depth % sizeof page];
}

// A thread of someone else's (a library's, the system's) that handles its own overflow, as
// __try/__except would: its handler, the last one asked, moves it onto a spare stack, from where
// it ends with a status of its own.
alignas(16) char spare_stack[64 * 1024];
DWORD raw_thread = 0;
constexpr DWORD kRecovered = 7;

[[noreturn]] void after_overflow() {
  ExitThread(kRecovered);
}

LONG WINAPI recover_raw_thread(EXCEPTION_POINTERS* exception) {
  if (exception->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW ||
      GetCurrentThreadId() != raw_thread) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  // As at a function's entry: the stack pointer 8 bytes below a 16-byte boundary.
  exception->ContextRecord->Rsp = reinterpret_cast<DWORD64>(spare_stack + sizeof spare_stack - 8);
  exception->ContextRecord->Rip = reinterpret_cast<DWORD64>(&after_overflow);
  return EXCEPTION_CONTINUE_EXECUTION;
}

void overflow_raw_thread() {
  AddVectoredExceptionHandler(0, recover_raw_thread);
  HANDLE thread = CreateThread(
      nullptr, 0, [](void*) -> DWORD { return static_cast<DWORD>(overflow(0)); }, nullptr,
      CREATE_SUSPENDED, &raw_thread);
  ResumeThread(thread);
  WaitForSingleObject(thread, INFINITE);
  DWORD status = 0;
  GetExitCodeThread(thread, &status);
  if (status != kRecovered) {
    ExitProcess(3);
  }
}

struct Case {
  const char* argument;
  const char* thread_name;  // nullptr: the process lives on, and nothing is reported
  void (*run)();
};

const Case kCases[] = {
    {"main", "main", [] { overflow(0); }},
    {"context", "generated kestrav context creation",
     [] {
       kestrav::run_on_new_thread("generated kestrav context creation", 8 * 1024 * 1024,
                                  [] { overflow(0); });
     }},
    {"pool", "command worker",
     [] {
       kestrav::ThreadPool pool("command worker", 1);
       pool.submit([] { overflow(0); });
       std::this_thread::sleep_for(std::chrono::seconds(30));
     }},
    {"worker", "text parser",
     [] {
       kestrav::BoundedWorker worker("text parser", {.per_owner = 1, .total = 1}, nullptr);
       worker.submit("owner", [](std::stop_token) { overflow(0); });
       std::this_thread::sleep_for(std::chrono::seconds(30));
     }},
    {"raw", nullptr, overflow_raw_thread},
};

struct ChildResult {
  DWORD status = 0;
  std::string error_output;
};

ChildResult run_child(const char* argument) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  CreatePipe(&read_end, &write_end, &inherit, 0);
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);

  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) + L"\" ";
  for (const char* c = argument; *c != '\0'; ++c) {
    command += static_cast<wchar_t>(*c);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = write_end;
  PROCESS_INFORMATION process{};
  ChildResult result;
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    result.status = GetLastError();
    result.error_output = "<the child could not be started>";
    return result;
  }
  CloseHandle(write_end);
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    result.error_output.append(buffer, got);
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, &result.status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  CloseHandle(read_end);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  kestrav::prepare_main_thread();
  if (argc == 2) {
    for (const Case& each : kCases) {
      if (std::string_view(argv[1]) == each.argument) {
        each.run();
      }
    }
    return 2;  // the overflow did not end the process
  }
  int failures = 0;
  for (const Case& each : kCases) {
    const ChildResult child = run_child(each.argument);
    bool as_expected = child.status == 2 && child.error_output.empty();
    if (each.thread_name != nullptr) {
      const std::regex expected(std::string("thread '") + each.thread_name +
                                "' \\(\\d+\\) has overflowed its stack\n");
      as_expected = child.status == static_cast<DWORD>(EXCEPTION_STACK_OVERFLOW) &&
                    std::regex_match(child.error_output, expected);
    }
    std::printf("%s: status 0x%08lx, standard error \"%s\"%s\n", each.argument, child.status,
                child.error_output.c_str(), as_expected ? "" : "  <- FAILED");
    failures += as_expected ? 0 : 1;
  }
  return failures == 0 ? 0 : 1;
}
