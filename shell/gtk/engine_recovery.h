#pragma once
// Carries out the recovery policy (shell/recovery.h) for one web view. A lost web process is
// replaced by reloading the document, which brings a new one with the view's scripts, schemes and
// host-message handler; past the policy's bound the window says so and offers "Reload" and
// "Close". A page that stays unresponsive for the policy's grace gets the "Wait" / "Reload"
// question, which closes by itself when the page answers again.

#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <string>

#include "shell/gtk/recovery_prompt.h"
#include "shell/handler_guard.h"
#include "shell/recovery.h"

namespace kestrav::gtk {

class EngineRecovery {
 public:
  // `view` and `window` must outlive this object. `document_lost` runs first whenever the
  // view's web process has gone (WebViewCore::document_lost); `product` titles the dialogs.
  EngineRecovery(WebKitWebView* view, GtkWindow* window, std::function<void()> document_lost,
                 std::string product, platform::HandlerGuard& guard);
  ~EngineRecovery();

  EngineRecovery(const EngineRecovery&) = delete;
  EngineRecovery& operator=(const EngineRecovery&) = delete;

 private:
  static void on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                            gpointer self);
  static void on_responsive_changed(GObject*, GParamSpec*, gpointer self);
  static gboolean on_still_unresponsive(gpointer self);

  void terminated(WebKitWebProcessTerminationReason reason);
  // Loads the document again in a new web process.
  void reload();
  void still_unresponsive();
  void question_answered(RecoveryPrompt::Answer answer);
  void message_answered(RecoveryPrompt::Answer answer);
  void check_again_in(std::chrono::milliseconds wait);
  void stop_waiting();

  WebKitWebView* view_;
  GtkWindow* window_;
  std::function<void()> document_lost_;
  std::string product_;
  platform::HandlerGuard& guard_;
  platform::RecoveryPolicy policy_;
  RecoveryPrompt prompt_;
  guint timer_ = 0;
  // The question's "Reload" ends the hung process itself: that end is no fault to count.
  bool ending_hung_process_ = false;
  bool asking_ = false;  // the question is open
};

}  // namespace kestrav::gtk
