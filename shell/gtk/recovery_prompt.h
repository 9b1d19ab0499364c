#pragma once
// The window's own dialog about its page's engine: the question about a page that does not
// answer, or the message that it stopped too often. Never modal: GTK drops a delete request for a
// window outside a modal grab, and the main window must close as usual while it is open. It goes
// with its window.

#include <gtk/gtk.h>

#include <functional>

#include "shell/gtk/owned_dialog.h"
#include "shell/handler_guard.h"
#include "shell/recovery.h"

namespace kestrav::gtk {

class RecoveryPrompt {
 public:
  enum class Answer { reload, other };
  using AnswerHandler = std::function<void(Answer)>;

  // `parent` must outlive this object.
  RecoveryPrompt(GtkWindow* parent, platform::HandlerGuard& guard);

  RecoveryPrompt(const RecoveryPrompt&) = delete;
  RecoveryPrompt& operator=(const RecoveryPrompt&) = delete;

  // Replaces the dialog open, if any. `answered` runs once the user has picked a button and the
  // dialog has closed. With `dismissible` the close box and Escape pick the other button; without,
  // they do nothing.
  void show(const platform::RecoveryDialog& texts, bool dismissible, AnswerHandler answered);
  // Closes the dialog without an answer.
  void close();

 private:
  static void on_response(GtkDialog*, gint response, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);

  GtkWindow* parent_;
  platform::HandlerGuard& guard_;
  bool dismissible_ = false;
  AnswerHandler answered_;
  OwnedDialog dialog_{this};
};

}  // namespace kestrav::gtk
