#include "shell/recovery.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrav::platform {
namespace {

using Clock = RecoveryPolicy::Clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

const Clock::time_point t0{};

TEST(RecoveryPolicy, EachFaultsOwnRecovery) {
  struct Case {
    EngineFault fault;
    Recovery action;
  };
  const Case cases[] = {
      {EngineFault::renderer_crashed, Recovery::reload},
      {EngineFault::renderer_killed, Recovery::reload},
      {EngineFault::renderer_out_of_memory, Recovery::reload},
      {EngineFault::browser_exited, Recovery::recreate},
      {EngineFault::renderer_unresponsive, Recovery::ask},
      {EngineFault::subframe_renderer_gone, Recovery::nothing},
  };
  for (const Case& c : cases) {
    RecoveryPolicy policy;
    EXPECT_EQ(policy.decide(c.fault, t0).action, c.action) << static_cast<int>(c.fault);
  }
}

// A page that takes its renderer down again and again ends in the message, never in a loop; the
// count is of the last minute, whatever the kind of loss.
TEST(RecoveryPolicy, AutomaticRecoveryIsBoundedWithinAMinute) {
  RecoveryPolicy policy;
  const EngineFault losses[] = {EngineFault::renderer_killed, EngineFault::browser_exited,
                                EngineFault::renderer_crashed};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(policy.decide(losses[i], t0 + seconds(i)).action, Recovery::give_up) << i;
  }
  const RecoveryDecision fourth = policy.decide(EngineFault::renderer_killed, t0 + seconds(3));
  EXPECT_EQ(fourth, (RecoveryDecision{.action = Recovery::give_up, .reload = Recovery::reload}));
  EXPECT_EQ(policy.decide(EngineFault::browser_exited, t0 + seconds(4)),
            (RecoveryDecision{.action = Recovery::nothing, .reload = Recovery::recreate}))
      << "one message at a time; its Reload now makes the view anew";

  // The user reloads from the message: the page fails again at once, and the message comes back.
  policy.dialog_closed();
  EXPECT_EQ(policy.decide(EngineFault::renderer_crashed, t0 + seconds(10)).action,
            Recovery::give_up);
  policy.dialog_closed();
  // Once the first loss is a minute old, one more automatic recovery is due.
  EXPECT_EQ(policy.decide(EngineFault::renderer_crashed, t0 + seconds(60)).action,
            Recovery::reload);
  EXPECT_EQ(
      policy.decide(EngineFault::renderer_crashed, t0 + seconds(60) + milliseconds(500)).action,
      Recovery::give_up);
}

// Engines that repeat the unresponsive event while the hang lasts get one question at a time.
TEST(RecoveryPolicy, OneQuestionAtATimeWhileAPageHangs) {
  RecoveryPolicy policy;
  EXPECT_EQ(policy.decide(EngineFault::renderer_unresponsive, t0).action, Recovery::ask);
  EXPECT_EQ(policy.decide(EngineFault::renderer_unresponsive, t0 + seconds(5)).action,
            Recovery::nothing);

  policy.waited(t0 + seconds(6));
  EXPECT_EQ(policy.decide(EngineFault::renderer_unresponsive, t0 + seconds(10)).action,
            Recovery::nothing)
      << "asked again only after the patience";
  EXPECT_EQ(
      policy.decide(EngineFault::renderer_unresponsive, t0 + seconds(6) + RecoveryPolicy::kPatience)
          .action,
      Recovery::ask);

  // The page answers again: the question closes, and the next hang is asked about at once.
  policy.page_responsive();
  EXPECT_EQ(policy.decide(EngineFault::renderer_unresponsive, t0 + seconds(30)).action,
            Recovery::ask);

  // The hung renderer is killed while the question is open: the question goes, the page reloads.
  EXPECT_EQ(policy.decide(EngineFault::renderer_killed, t0 + seconds(31)),
            (RecoveryDecision{
                .action = Recovery::reload, .reload = Recovery::reload, .close_question = true}));
  EXPECT_EQ(policy.decide(EngineFault::renderer_unresponsive, t0 + seconds(32)).action,
            Recovery::ask);
}

TEST(RecoveryDialogs, TextsInTheProductsVoice) {
  EXPECT_EQ(unresponsive_dialog("Quorvel"),
            (RecoveryDialog{.title = "Quorvel",
                            .message = "The page is not responding",
                            .detail = "You can wait for it to respond, or reload it.",
                            .reload_label = "Reload",
                            .other_label = "Wait"}));
  EXPECT_EQ(gave_up_dialog("Quorvel"),
            (RecoveryDialog{.title = "Quorvel",
                            .message = "The page keeps stopping",
                            .detail = "It stopped working several times in a row, so Quorvel "
                                      "no longer reloads it by itself.",
                            .reload_label = "Reload",
                            .other_label = "Close"}));
}

}  // namespace
}  // namespace kestrav::platform
