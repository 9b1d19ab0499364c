#pragma once
// The runtime's own keys (shell/runtime_keys.h) on a WebKitGTK web view, and the mouse's back and
// forward buttons. A key reaches the table only when the page left it unhandled: the engine gives
// such a key back to GTK after the page has seen it, where the web view's own handlers come
// after the engine's. Arrow keys the engine never gives back: a script of the shell's own world
// tells of each one the page did not handle.

#include <webkit2/webkit2.h>

#include <optional>

#include "shell/gtk/find_bar.h"
#include "shell/gtk/print_dialog.h"
#include "shell/handler_guard.h"
#include "shell/runtime_keys.h"

namespace kestrav::gtk {

class KeyBindings {
 public:
  // Places the web view in `window`, under an overlay for the find bar; `window` must outlive
  // this object.
  KeyBindings(WebKitWebView* view, GtkWindow* window, bool accelerator_keys,
              platform::HandlerGuard& guard);
  ~KeyBindings();

  KeyBindings(const KeyBindings&) = delete;
  KeyBindings& operator=(const KeyBindings&) = delete;

 private:
  static gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean on_button(GtkWidget*, GdkEventButton* event, gpointer self);
  static void on_view_destroyed(GtkWidget*, gpointer self);
  static void on_arrow(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer self);

  bool apply(platform::RuntimeAction action);

  WebKitWebView* view_;  // nullptr once destroyed
  WebKitUserContentManager* content_;
  const bool accelerator_keys_;
  platform::HandlerGuard& guard_;
  std::optional<FindBar> find_bar_;
  std::optional<PrintDialog> print_;
};

}  // namespace kestrav::gtk
