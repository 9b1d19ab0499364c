#include "shell/gtk/owned_dialog.h"

#include <utility>

namespace kestrav::gtk {

void OwnedDialog::hold(GtkWidget* dialog) {
  dialog_ = GTK_WIDGET(g_object_ref(dialog));
}

void OwnedDialog::close() {
  GtkWidget* dialog = std::exchange(dialog_, nullptr);
  if (dialog == nullptr) {
    return;
  }
  g_signal_handlers_disconnect_by_data(dialog, handlers_);
  gtk_widget_destroy(dialog);
  g_object_unref(dialog);
}

}  // namespace kestrav::gtk
