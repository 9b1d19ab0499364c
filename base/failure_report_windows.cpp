#include <windows.h>

#include <cstdio>

#include "base/failure_report.h"

namespace kestrav {

std::uint64_t current_os_thread_id() {
  return GetCurrentThreadId();
}

// Addresses only: the executable carries no symbol information.
std::vector<std::string> current_stack_frames() {
  void* addresses[62];
  const USHORT count = CaptureStackBackTrace(0, 62, addresses, nullptr);
  std::vector<std::string> frames;
  for (USHORT i = 0; i < count; ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", addresses[i]);
    frames.emplace_back(text);
  }
  return frames;
}

}  // namespace kestrav
