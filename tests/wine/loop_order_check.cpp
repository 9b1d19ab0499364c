// The Win32 event loop keeps the ordering promises of every native loop. Prints what differs;
// exit status 0 when they hold.
#include <cstdio>
#include <exception>
#include <string>

#include "shell/win32/win32_event_loop.h"
#include "tests/shell/loop_order_scenario.h"

int main() {
  try {
    kestrav::win32::Win32EventLoop loop;
    const kestrav::testing::LoopOrderOutcome outcome =
        kestrav::testing::run_loop_order_scenario(loop);
    if (outcome.exit_code == 7 && outcome.log == kestrav::testing::kLoopOrder &&
        outcome.worker_task_on_loop_thread) {
      return 0;
    }
    std::fprintf(stderr, "FAILED: status %d, worker task on the loop's thread %d, order:",
                 outcome.exit_code, outcome.worker_task_on_loop_thread ? 1 : 0);
    for (const std::string& entry : outcome.log) {
      std::fprintf(stderr, " [%s]", entry.c_str());
    }
    std::fprintf(stderr, "\n");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "FAILED: %s\n", error.what());
  }
  return 1;
}
