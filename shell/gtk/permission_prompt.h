#pragma once
// The runtime's permission prompts on WebKitGTK: notifications, camera and microphone, location
// and clipboard reading ask the user, one prompt at a time. The engine names no frame in a
// request. A prompt for the clipboard names the site of the frame the user last pressed a key or
// a button in, as reading it takes that press; the others name the site of the page the view
// shows: the engine lets a cross-origin frame ask for them only when the page delegated them to
// it (its frame's allow attribute), or not at all (notifications), so the page answers for it.
// Answers are remembered per site and kind for the run, and told to navigator.permissions.query.
// Pointer lock, as fullscreen, keeps the engine's own grant without a prompt; every other request
// is denied. The prompt is not modal: closing its window denies what it asks for.

#include <webkit2/webkit2.h>

#include <deque>
#include <string>

#include "shell/gtk/owned_dialog.h"
#include "shell/handler_guard.h"
#include "shell/permission_rules.h"

namespace kestrav::gtk {

class PermissionPrompt {
 public:
  // `parent` is the window the prompts belong to; it must outlive this object.
  PermissionPrompt(WebKitWebView* view, GtkWindow* parent, platform::HandlerGuard& guard);
  // Denies what is still waiting.
  ~PermissionPrompt();

  PermissionPrompt(const PermissionPrompt&) = delete;
  PermissionPrompt& operator=(const PermissionPrompt&) = delete;

 private:
  struct Waiting {
    WebKitPermissionRequest* request;  // with a reference
    std::string site;
    platform::PermissionKinds kinds;
  };

  static gboolean on_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer self);
  static gboolean on_query(WebKitWebView*, WebKitPermissionStateQuery* query, gpointer self);
  static void on_response(GtkDialog*, gint response, gpointer self);
  static void on_activation(WebKitUserContentManager*, WebKitJavascriptResult* message,
                            gpointer self);

  // Answers the waiting requests that the memory decides and asks for the first that it cannot.
  void ask_next();

  WebKitWebView* view_;                // with a reference
  WebKitUserContentManager* content_;  // with a reference
  GtkWindow* parent_;
  platform::HandlerGuard& guard_;
  platform::PermissionMemory memory_;
  std::deque<Waiting> waiting_;  // the first is the dialog's while it is open
  std::string last_activation_;  // the origin of the frame the user last pressed in
  OwnedDialog dialog_{this};
};

}  // namespace kestrav::gtk
