#pragma once
// A WebKitGTK web view filling its window, with a web context of its own so that its data
// folder and schemes are its own as well.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/gtk/download_prompt.h"
#include "shell/gtk/engine_recovery.h"
#include "shell/gtk/file_drag.h"
#include "shell/gtk/gtk_event_loop.h"
#include "shell/gtk/key_bindings.h"
#include "shell/gtk/load_retry.h"
#include "shell/gtk/permission_prompt.h"
#include "shell/platform.h"
#include "shell/web_view_core.h"

namespace kestrav::gtk {

class GtkShellWindow;

// The host-message channel's name: the top frame's forwarder reaches it, in the shell's own script
// world, as window.webkit.messageHandlers.ipc.
inline constexpr char kHostMessageChannel[] = "ipc";

class GtkShellWebView : public platform::WebViewCore {
 public:
  GtkShellWebView(GtkShellWindow& window, const platform::WebViewSetup& setup);
  ~GtkShellWebView() override;

  void add_initialization_script(std::string script) override;
  void navigate(const std::string& url) override;

 private:
  struct Scheme;

  void run_script(const std::string& script) override;
  void route_scheme(const std::string& name) override;

  static void on_destroy(GtkWidget*, gpointer self);
  static void on_close(WebKitWebView*, gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);
  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                  WebKitHitTestResult*, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* message,
                                gpointer self);
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer scheme);

  void forget_view();
  void add_user_script(const std::string& script, WebKitUserContentInjectedFrames frames);

  GtkShellWindow& window_;
  GtkEventLoop& loop_;
  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  WebKitWebView* view_ = nullptr;  // nullptr once destroyed by the page or with the window
  // The address of the document the main frame shows; host messages come from it.
  std::string committed_address_;
  // Owned by the engine's context, which may outlive this object.
  std::vector<Scheme*> schemes_;
  std::optional<FileDragTracker> drags_;
  std::optional<DownloadPrompt> downloads_;
  std::optional<EngineRecovery> recovery_;
  std::optional<KeyBindings> keys_;
  std::optional<PermissionPrompt> permissions_;
  std::optional<LoadRetry> retries_;
};

}  // namespace kestrav::gtk
