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

}  // namespace
}  // namespace kestrav::gtk
