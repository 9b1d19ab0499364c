#include "shell/gtk/engine_recovery.h"

#include <utility>

namespace kestrav::gtk {
namespace {

using platform::EngineFault;
using platform::Recovery;

EngineFault fault_of(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      // Also a process killed from outside: the engine cannot tell the two apart.
      return EngineFault::renderer_crashed;
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return EngineFault::renderer_out_of_memory;
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      break;
  }
  return EngineFault::renderer_killed;
}

}  // namespace

EngineRecovery::EngineRecovery(WebKitWebView* view, GtkWindow* window,
                               std::function<void()> document_lost, std::string product,
                               platform::HandlerGuard& guard)
    : view_(view),
      window_(window),
      document_lost_(std::move(document_lost)),
      product_(std::move(product)),
      guard_(guard),
      prompt_(window, guard) {
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_terminated), this);
  g_signal_connect(view_, "notify::is-web-process-responsive", G_CALLBACK(on_responsive_changed),
                   this);
}

EngineRecovery::~EngineRecovery() {
  stop_waiting();
  g_signal_handlers_disconnect_by_data(view_, this);
}

void EngineRecovery::on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                   gpointer self) {
  auto* recovery = static_cast<EngineRecovery*>(self);
  recovery->guard_.guard([&] { recovery->terminated(reason); });
}

void EngineRecovery::terminated(WebKitWebProcessTerminationReason reason) {
  stop_waiting();
  document_lost_();
  if (std::exchange(ending_hung_process_, false) &&
      reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
    reload();
    return;
  }
  const platform::RecoveryDecision decision =
      policy_.decide(fault_of(reason), platform::RecoveryPolicy::Clock::now());
  if (decision.close_question) {
    asking_ = false;
    prompt_.close();
  }
  switch (decision.action) {
    case Recovery::reload:
    case Recovery::recreate:  // the view's web process is all that went
      reload();
      break;
    case Recovery::give_up:
      prompt_.show(platform::gave_up_dialog(product_), /*dismissible=*/false,
                   [this](RecoveryPrompt::Answer answer) { message_answered(answer); });
      break;
    case Recovery::ask:
    case Recovery::nothing:
      break;
  }
}

void EngineRecovery::reload() {
  // A first document lost before it committed left nothing to reload: its address is loaded
  // anew.
  if (webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(view_)) ==
      nullptr) {
    if (const char* address = webkit_web_view_get_uri(view_)) {
      webkit_web_view_load_uri(view_, address);
    }
    return;
  }
  webkit_web_view_reload(view_);
}

void EngineRecovery::message_answered(RecoveryPrompt::Answer answer) {
  policy_.dialog_closed();
  if (answer == RecoveryPrompt::Answer::reload) {
    reload();
  } else {
    // As the close box does: the shell's close handling, then the program's end with the main
    // window.
    gtk_window_close(window_);
  }
}

void EngineRecovery::on_responsive_changed(GObject*, GParamSpec*, gpointer self) {
  auto* recovery = static_cast<EngineRecovery*>(self);
  recovery->guard_.guard([&] {
    if (webkit_web_view_get_is_web_process_responsive(recovery->view_)) {
      recovery->stop_waiting();
      recovery->policy_.page_responsive();
      if (std::exchange(recovery->asking_, false)) {
        recovery->prompt_.close();
      }
    } else if (recovery->timer_ == 0) {
      recovery->check_again_in(platform::RecoveryPolicy::kUnresponsiveGrace);
    }
  });
}

gboolean EngineRecovery::on_still_unresponsive(gpointer self) {
  auto* recovery = static_cast<EngineRecovery*>(self);
  recovery->timer_ = 0;
  recovery->guard_.guard([&] { recovery->still_unresponsive(); });
  return G_SOURCE_REMOVE;
}

void EngineRecovery::still_unresponsive() {
  if (webkit_web_view_get_is_web_process_responsive(view_)) {
    return;
  }
  const platform::RecoveryDecision decision =
      policy_.decide(EngineFault::renderer_unresponsive, platform::RecoveryPolicy::Clock::now());
  if (decision.action != Recovery::ask) {
    return;
  }
  asking_ = true;
  prompt_.show(platform::unresponsive_dialog(product_), /*dismissible=*/true,
               [this](RecoveryPrompt::Answer answer) { question_answered(answer); });
}

void EngineRecovery::question_answered(RecoveryPrompt::Answer answer) {
  asking_ = false;
  if (answer == RecoveryPrompt::Answer::reload) {
    policy_.dialog_closed();
    // A hung process takes no new load: it goes, and its end reloads the document.
    ending_hung_process_ = true;
    webkit_web_view_terminate_web_process(view_);
    return;
  }
  policy_.waited(platform::RecoveryPolicy::Clock::now());
  check_again_in(platform::RecoveryPolicy::kPatience);
}

void EngineRecovery::check_again_in(std::chrono::milliseconds wait) {
  stop_waiting();
  timer_ = g_timeout_add(static_cast<guint>(wait.count()), on_still_unresponsive, this);
}

void EngineRecovery::stop_waiting() {
  if (timer_ != 0) {
    g_source_remove(timer_);
    timer_ = 0;
  }
}

}  // namespace kestrav::gtk
