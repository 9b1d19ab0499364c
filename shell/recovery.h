#pragma once
// What the shell does when its web engine loses a process or its page stops answering. Every
// backend reports what its engine raised and carries out the decision made here, so that both
// engines recover alike: a lost page comes back by itself a few times, never in a loop, and a
// hung page is the user's call.

#include <chrono>
#include <deque>
#include <string>
#include <string_view>

namespace kestrav::platform {

enum class EngineFault {
  renderer_crashed,        // the main frame's renderer process ended by a fault of its own
  renderer_killed,         // ended from outside: a signal, the system, a task manager
  renderer_out_of_memory,  // ended for memory
  browser_exited,          // the engine's browser process ended, and the web view with it
  renderer_unresponsive,   // the main frame's page has not answered for a while
  subframe_renderer_gone,  // a frame's renderer ended: the engine shows its error page there
};

enum class Recovery {
  nothing,   // the engine copes by itself, or a dialog is open already
  reload,    // load the document again, in a new renderer
  recreate,  // make the web view anew and go to the hosted address
  ask,       // ask whether to wait or reload: unresponsive_dialog()
  give_up,   // stop recovering by itself and say so: gave_up_dialog()
};

struct RecoveryDecision {
  Recovery action = Recovery::nothing;
  // What the dialog's "Reload" carries out: a reload, or a new web view when the browser
  // process is gone.
  Recovery reload = Recovery::reload;
  // A lost process ends the hang that an open "Wait" / "Reload" question was about: the backend
  // closes that question before it acts.
  bool close_question = false;
  bool operator==(const RecoveryDecision&) const = default;
};

// One per web view, on the main thread.
class RecoveryPolicy {
 public:
  using Clock = std::chrono::steady_clock;

  // At most three automatic recoveries a minute: enough for a renderer killed now and then for
  // memory, or a browser update replacing the process, while a page that takes its renderer down
  // as it loads (each try costs a second or two) reaches the message within seconds.
  static constexpr int kAutomaticRecoveries = 3;
  static constexpr std::chrono::seconds kHistory{60};
  // An engine that reports responsiveness as a state (not as repeated events) waits this long in
  // the unresponsive state before it asks; the engine itself needs a few seconds to notice.
  static constexpr std::chrono::seconds kUnresponsiveGrace{2};
  // After "Wait", a page that still hangs is asked about again only this much later.
  static constexpr std::chrono::seconds kPatience{20};

  RecoveryDecision decide(EngineFault fault, Clock::time_point now);

  // The unresponsive question was answered with "Wait".
  void waited(Clock::time_point now);
  // The question or message closed, whatever closed it (an answer, or the page answering again).
  void dialog_closed();
  // The page answers again: a later hang may be asked about at once.
  void page_responsive();

 private:
  enum class Dialog { none, question, gave_up };

  std::deque<Clock::time_point> recoveries_;  // automatic ones, within kHistory
  Dialog dialog_ = Dialog::none;
  Clock::time_point ask_again_after_{};
};

struct RecoveryDialog {
  std::string title;
  std::string message;
  std::string detail;
  std::string reload_label;  // carries out RecoveryDecision::reload
  std::string other_label;   // "Wait" keeps the page, "Close" closes the window
  bool operator==(const RecoveryDialog&) const = default;
};

// `product`: the name the window shows as its title.
RecoveryDialog unresponsive_dialog(std::string_view product);
RecoveryDialog gave_up_dialog(std::string_view product);

}  // namespace kestrav::platform
