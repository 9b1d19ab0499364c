#include "shell/gtk/recovery_prompt.h"

#include <string>
#include <string_view>
#include <utility>

namespace kestrav::gtk {
namespace {

enum Response : gint { kReload = 1, kOther = 2 };

// The label with its first letter as the mnemonic (Alt+R for "Reload"); underscores of its own
// stay plain.
std::string mnemonic(std::string_view label) {
  std::string out = "_";
  for (char c : label) {
    out += c;
    if (c == '_') {
      out += '_';
    }
  }
  return out;
}

void make_selectable(GtkWidget* widget, gpointer) {
  if (GTK_IS_LABEL(widget)) {
    gtk_label_set_selectable(GTK_LABEL(widget), TRUE);
  }
}

}  // namespace

RecoveryPrompt::RecoveryPrompt(GtkWindow* parent, platform::HandlerGuard& guard)
    : parent_(parent), guard_(guard) {}

void RecoveryPrompt::show(const platform::RecoveryDialog& texts, bool dismissible,
                          AnswerHandler answered) {
  close();
  GtkWidget* dialog =
      gtk_message_dialog_new(parent_, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_WARNING,
                             GTK_BUTTONS_NONE, "%s", texts.message.c_str());
  dialog_.hold(dialog);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", texts.detail.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), texts.title.c_str());
  gtk_dialog_add_button(GTK_DIALOG(dialog), mnemonic(texts.other_label).c_str(), kOther);
  gtk_dialog_add_button(GTK_DIALOG(dialog), mnemonic(texts.reload_label).c_str(), kReload);
  // The texts can be copied, to quote them; the focus starts on the default button, so that
  // they do not show as selected. The question's default keeps the page, the message's brings it
  // back.
  gtk_container_foreach(
      GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))),
      make_selectable, nullptr);
  const gint default_response = dismissible ? kOther : kReload;
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), default_response);
  gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), default_response));
  if (!dismissible) {
    gtk_window_set_deletable(GTK_WINDOW(dialog), FALSE);
  }
  dismissible_ = dismissible;
  answered_ = std::move(answered);
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), this);
  g_signal_connect(dialog, "delete-event", G_CALLBACK(on_delete), this);
  gtk_widget_show(dialog);
}

void RecoveryPrompt::close() {
  answered_ = nullptr;
  dialog_.close();
}

void RecoveryPrompt::on_response(GtkDialog*, gint response, gpointer self) {
  auto* prompt = static_cast<RecoveryPrompt*>(self);
  if (response != kReload && response != kOther) {
    return;  // a delete: on_delete has decided
  }
  AnswerHandler answered = std::move(prompt->answered_);
  prompt->close();
  // Last: the answer may end this prompt.
  prompt->guard_.guard([&] { answered(response == kReload ? Answer::reload : Answer::other); });
}

gboolean RecoveryPrompt::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* prompt = static_cast<RecoveryPrompt*>(self);
  if (prompt->dismissible_) {
    gtk_dialog_response(GTK_DIALOG(prompt->dialog_.get()), kOther);
  }
  return TRUE;  // closed by the answer, or kept open
}

}  // namespace kestrav::gtk
