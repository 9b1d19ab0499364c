// The Win32 event loop's ordering promises: a task run in order waits behind tasks already
// posted, runs at once on the loop's thread when nothing waits, and comes to the loop's thread
// from a worker. Prints the order on failure; exit status 0 when it holds.
#include <windows.h>

#include <cstdio>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "shell/win32/win32_event_loop.h"

int main() {
  try {
    kestrav::win32::Win32EventLoop loop;
    std::vector<std::string> log;
    const DWORD main_thread = GetCurrentThreadId();
    bool worker_task_on_main = false;
    // Runs once the queue is empty.
    auto with_nothing_waiting = [&] {
      loop.run_in_order([&] { log.push_back("at once"); });
      log.push_back("after at once");
      std::thread([&] {
        loop.run_in_order([&] {
          worker_task_on_main = GetCurrentThreadId() == main_thread;
          log.push_back("from a worker");
          loop.request_exit(7);
        });
      }).join();
      log.push_back("worker joined");
    };
    const int code = loop.run([&] {
      log.push_back("ready");
      loop.post([&] {
        loop.run_in_order([&] {
          log.push_back("behind posted");
          loop.post(with_nothing_waiting);
        });
        log.push_back("first posted");
      });
      loop.post([&] { log.push_back("second posted"); });
    });
    const std::vector<std::string> expected{"ready",         "first posted", "second posted",
                                            "behind posted", "at once",      "after at once",
                                            "worker joined", "from a worker"};
    if (code == 7 && log == expected && worker_task_on_main) {
      return 0;
    }
    std::fprintf(stderr, "FAILED: status %d, worker task on the loop's thread %d, order:", code,
                 worker_task_on_main ? 1 : 0);
    for (const std::string& entry : log) {
      std::fprintf(stderr, " [%s]", entry.c_str());
    }
    std::fprintf(stderr, "\n");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "FAILED: %s\n", error.what());
  }
  return 1;
}
