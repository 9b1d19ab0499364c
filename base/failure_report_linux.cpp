#include <execinfo.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "base/failure_report.h"

namespace kestrav {

std::uint64_t current_os_thread_id() {
  return static_cast<std::uint64_t>(gettid());
}

std::vector<std::string> current_stack_frames() {
  void* addresses[128];
  const int count = backtrace(addresses, 128);
  std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(addresses, count),
                                                       &std::free);
  std::vector<std::string> frames;
  for (int i = 0; i < count; ++i) {
    frames.emplace_back(symbols ? symbols.get()[i] : "?");
  }
  return frames;
}

}  // namespace kestrav
