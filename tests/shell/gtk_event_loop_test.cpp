// The GTK event loop's ordering promises. Its main loop runs without a display: no window is made.

#include <gtest/gtest.h>

#include "shell/gtk/gtk_event_loop.h"
#include "tests/shell/loop_order_scenario.h"

namespace kestrav::gtk {
namespace {

TEST(GtkEventLoop, RunInOrderWaitsBehindPostedTasksAndRunsAtOnceOtherwise) {
  GtkEventLoop loop;
  const testing::LoopOrderOutcome outcome = testing::run_loop_order_scenario(loop);
  EXPECT_EQ(outcome.exit_code, 7);
  EXPECT_EQ(outcome.log, testing::kLoopOrder);
  EXPECT_TRUE(outcome.worker_task_on_loop_thread);
}

// A web view's pending request is released through run_on_main_thread() after the loop is done;
// the release must still run, not wait in a queue nobody runs.
TEST(GtkEventLoop, AfterRunReturnsTheMainThreadRunsAtOnce) {
  GtkEventLoop loop;
  ASSERT_EQ(loop.run([&] { loop.request_exit(3); }), 3);
  for (const bool closed : {false, true}) {
    if (closed) {
      loop.close();
    }
    bool ran = false;
    loop.run_on_main_thread([&] { ran = true; });
    EXPECT_TRUE(ran) << "closed: " << closed;
  }
}

}  // namespace
}  // namespace kestrav::gtk
