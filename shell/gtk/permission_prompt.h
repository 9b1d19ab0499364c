#pragma once
// The runtime's permission prompts on WebKitGTK: notifications, camera and microphone, location
// and clipboard reading ask the user, one prompt at a time, naming the site of the page the view
// shows. The engine lets a cross-origin frame ask only when that page delegated the permission
// to it (its frame's allow attribute), so the page's site is the one that answers for it. Answers
// are remembered per site and kind for the run, and told to navigator.permissions.query. Pointer
// lock, as fullscreen, keeps the engine's own grant without a prompt; every other request is
// denied. The prompt is not modal: closing its window denies what it asks for.

#include <webkit2/webkit2.h>

#include <deque>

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

  // Answers the waiting requests that the memory decides and asks for the first that it cannot.
  void ask_next();
  void close_dialog();

  WebKitWebView* view_;
  GtkWindow* parent_;
  platform::HandlerGuard& guard_;
  platform::PermissionMemory memory_;
  std::deque<Waiting> waiting_;  // the first is the dialog's while it is open
  GtkWidget* dialog_ = nullptr;
};

}  // namespace kestrav::gtk
