#include "shell/recovery.h"

namespace kestrav::platform {

RecoveryDecision RecoveryPolicy::decide(EngineFault fault, Clock::time_point now) {
  if (fault == EngineFault::subframe_renderer_gone) {
    return {};
  }
  if (fault == EngineFault::renderer_unresponsive) {
    if (dialog_ != Dialog::none || now < ask_again_after_) {
      return {};
    }
    dialog_ = Dialog::question;
    return {.action = Recovery::ask};
  }

  const Recovery recovery =
      fault == EngineFault::browser_exited ? Recovery::recreate : Recovery::reload;
  const bool close_question = dialog_ == Dialog::question;
  if (close_question) {
    dialog_ = Dialog::none;
  }
  if (dialog_ == Dialog::gave_up) {
    // The message is up already; its "Reload" must now do the larger of the two.
    return {.action = Recovery::nothing, .reload = recovery};
  }
  while (!recoveries_.empty() && now - recoveries_.front() >= kHistory) {
    recoveries_.pop_front();
  }
  if (static_cast<int>(recoveries_.size()) >= kAutomaticRecoveries) {
    dialog_ = Dialog::gave_up;
    return {.action = Recovery::give_up, .reload = recovery, .close_question = close_question};
  }
  recoveries_.push_back(now);
  return {.action = recovery, .reload = recovery, .close_question = close_question};
}

void RecoveryPolicy::waited(Clock::time_point now) {
  dialog_ = Dialog::none;
  ask_again_after_ = now + kPatience;
}

void RecoveryPolicy::dialog_closed() {
  dialog_ = Dialog::none;
}

void RecoveryPolicy::page_responsive() {
  if (dialog_ == Dialog::question) {
    dialog_ = Dialog::none;
  }
  ask_again_after_ = {};
}

RecoveryDialog unresponsive_dialog(std::string_view product) {
  return {.title = std::string(product),
          .message = "The page is not responding",
          .detail = "You can wait for it to respond, or reload it.",
          .reload_label = "Reload",
          .other_label = "Wait"};
}

RecoveryDialog gave_up_dialog(std::string_view product) {
  return {.title = std::string(product),
          .message = "The page keeps stopping",
          .detail = "It stopped working several times in a row, so " + std::string(product) +
                    " no longer reloads it by itself.",
          .reload_label = "Reload",
          .other_label = "Close"};
}

}  // namespace kestrav::platform
