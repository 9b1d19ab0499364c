// The GTK event loop's ordering promises. Its main loop runs without a display: no window is made.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "shell/gtk/gtk_event_loop.h"

namespace kestrav::gtk {
namespace {

TEST(GtkEventLoop, RunInOrderWaitsBehindPostedTasksAndRunsAtOnceOtherwise) {
  GtkEventLoop loop;
  std::vector<std::string> log;
  std::thread::id main_thread = std::this_thread::get_id();
  bool worker_task_on_main = false;
  // Runs once the queue is empty.
  auto with_nothing_waiting = [&] {
    loop.run_in_order([&] { log.push_back("at once"); });
    log.push_back("after at once");
    std::thread([&] {
      loop.run_in_order([&] {
        worker_task_on_main = std::this_thread::get_id() == main_thread;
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
  EXPECT_EQ(code, 7);
  EXPECT_EQ(log, (std::vector<std::string>{"ready", "first posted", "second posted",
                                           "behind posted", "at once", "after at once",
                                           "worker joined", "from a worker"}));
  EXPECT_TRUE(worker_task_on_main);
}

}  // namespace
}  // namespace kestrav::gtk
