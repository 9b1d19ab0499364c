// Runtime support that the static WebView2 loader (WebView2LoaderStatic.lib, built with
// Microsoft's compiler) expects from Microsoft's C and C++ runtime libraries, which a mingw-w64
// build does not link: the /GS stack cookie, the control-flow-guard dispatch slot, the
// thread-safe initialisation of function-local statics, and the allocation functions under
// their Microsoft-mangled names. Nothing else in the program uses these.
#include <windows.h>

#include <climits>
#include <cstdint>
#include <cstdlib>

extern "C" {

// Stack cookie of the loader's /GS checks, drawn once before the loader can run.
std::uintptr_t __security_cookie = 0x00002B992DDFA232ull;

void __security_check_cookie(std::uintptr_t cookie) {
  if (cookie != __security_cookie) {
    // __fastfail(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE): ends the process without unwinding.
    __asm__ volatile("int $0x29" : : "c"(2));
    __builtin_unreachable();
  }
}

}  // extern "C"

namespace {

struct SecurityCookieInit {
  SecurityCookieInit() {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    FILETIME time;
    GetSystemTimeAsFileTime(&time);
    std::uintptr_t cookie =
        static_cast<std::uintptr_t>(counter.QuadPart) ^
        (static_cast<std::uintptr_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime) ^
        (static_cast<std::uintptr_t>(GetCurrentProcessId()) << 16) ^
        reinterpret_cast<std::uintptr_t>(&counter);
    // The loader's code takes 0 and the compiler's default as "never initialised".
    if (cookie != 0 && cookie != 0x00002B992DDFA232ull) {
      __security_cookie = cookie & 0x0000FFFFFFFFFFFFull;
    }
  }
} security_cookie_init;

}  // namespace

// The program enforces no control-flow guard: the dispatch slot jumps straight to the target
// address the caller left in rax.
__asm__(
    ".text\n"
    ".globl kestrav_guard_dispatch_icall_nop\n"
    "kestrav_guard_dispatch_icall_nop:\n"
    "  jmp *%rax\n");
extern "C" void kestrav_guard_dispatch_icall_nop();
extern "C" void* const __guard_dispatch_icall_fptr =
    reinterpret_cast<void*>(&kestrav_guard_dispatch_icall_nop);

// Thread-safe statics as Microsoft's compiler emits them: a guard word per static and a
// per-thread epoch in native thread-local storage, which the loader reads through _tls_index
// and the epoch's section-relative offset. Our side reads it the same way.
__asm__(
    ".section .tls$KESTRAV,\"w\"\n"
    ".globl _Init_thread_epoch\n"
    ".balign 4\n"
    "_Init_thread_epoch:\n"
    "  .long 0x80000000\n"
    ".section .rdata,\"dr\"\n"
    ".globl kestrav_init_thread_epoch_offset\n"
    ".balign 4\n"
    "kestrav_init_thread_epoch_offset:\n"
    "  .secrel32 _Init_thread_epoch\n"
    ".text\n");
extern "C" const std::uint32_t kestrav_init_thread_epoch_offset;
extern "C" ULONG _tls_index;

namespace {

constexpr int kUninitialized = 0;
constexpr int kBeingInitialized = -1;

SRWLOCK init_lock = SRWLOCK_INIT;
CONDITION_VARIABLE init_done = CONDITION_VARIABLE_INIT;
int global_epoch = INT_MIN;

int& thread_epoch() {
  // The thread's TLS block array, TEB.ThreadLocalStoragePointer.
  char** blocks;
  __asm__("movq %%gs:0x58, %0" : "=r"(blocks));
  return *reinterpret_cast<int*>(blocks[_tls_index] + kestrav_init_thread_epoch_offset);
}

}  // namespace

extern "C" void _Init_thread_header(int* guard) {
  AcquireSRWLockExclusive(&init_lock);
  if (*guard == kUninitialized) {
    *guard = kBeingInitialized;
  } else {
    while (*guard == kBeingInitialized) {
      SleepConditionVariableSRW(&init_done, &init_lock, INFINITE, 0);
      if (*guard == kUninitialized) {
        *guard = kBeingInitialized;
        ReleaseSRWLockExclusive(&init_lock);
        return;
      }
    }
    thread_epoch() = global_epoch;
  }
  ReleaseSRWLockExclusive(&init_lock);
}

extern "C" void _Init_thread_footer(int* guard) {
  AcquireSRWLockExclusive(&init_lock);
  ++global_epoch;
  *guard = global_epoch;
  thread_epoch() = global_epoch;
  ReleaseSRWLockExclusive(&init_lock);
  WakeAllConditionVariable(&init_done);
}

// operator new(size_t, const std::nothrow_t&), operator delete(void*, size_t),
// operator delete[](void*) and std::nothrow, under the names Microsoft's compiler gives them:
// thunks to the functions below, since those names cannot label a function of this compiler's.
extern "C" void* kestrav_msvc_new_nothrow(std::size_t size) noexcept {
  return std::malloc(size != 0 ? size : 1);
}

extern "C" void kestrav_msvc_delete(void* block) noexcept {
  std::free(block);
}

__asm__(
    ".text\n"
    ".globl \"??2@YAPEAX_KAEBUnothrow_t@std@@@Z\"\n"
    "\"??2@YAPEAX_KAEBUnothrow_t@std@@@Z\":\n"
    "  jmp kestrav_msvc_new_nothrow\n"
    ".globl \"??3@YAXPEAX_K@Z\"\n"
    "\"??3@YAXPEAX_K@Z\":\n"
    "  jmp kestrav_msvc_delete\n"
    ".globl \"??_V@YAXPEAX@Z\"\n"
    "\"??_V@YAXPEAX@Z\":\n"
    "  jmp kestrav_msvc_delete\n"
    ".section .rdata,\"dr\"\n"
    ".globl \"?nothrow@std@@3Unothrow_t@1@B\"\n"
    "\"?nothrow@std@@3Unothrow_t@1@B\":\n"
    "  .byte 0\n"
    ".text\n");
