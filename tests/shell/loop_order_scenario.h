#pragma once
// The ordering promises every native event loop keeps, as one scenario: a task run in order waits
// behind tasks already posted, runs at once on the loop's thread when nothing waits, and comes to
// the loop's thread when a worker asks for it.

#include <string>
#include <thread>
#include <vector>

namespace kestrav::testing {

struct LoopOrderOutcome {
  int exit_code = 0;
  std::vector<std::string> log;
  bool worker_task_on_loop_thread = false;
};

inline const std::vector<std::string> kLoopOrder{"ready",         "first posted", "second posted",
                                                 "behind posted", "at once",      "after at once",
                                                 "worker joined", "from a worker"};

// Runs `loop` (on this thread) through the scenario; it ends the loop with exit status 7.
template <typename Loop>
LoopOrderOutcome run_loop_order_scenario(Loop& loop) {
  LoopOrderOutcome outcome;
  auto& log = outcome.log;
  const std::thread::id loop_thread = std::this_thread::get_id();
  // Runs once the queue is empty.
  auto with_nothing_waiting = [&] {
    loop.run_in_order([&] { log.push_back("at once"); });
    log.push_back("after at once");
    std::thread([&] {
      loop.run_in_order([&] {
        outcome.worker_task_on_loop_thread = std::this_thread::get_id() == loop_thread;
        log.push_back("from a worker");
        loop.request_exit(7);
      });
    }).join();
    log.push_back("worker joined");
  };
  outcome.exit_code = loop.run([&] {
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
  return outcome;
}

}  // namespace kestrav::testing
