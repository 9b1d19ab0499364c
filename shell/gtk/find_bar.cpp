#include "shell/gtk/find_bar.h"

#include <string>

#include "shell/gtk/key_chord.h"
#include "shell/runtime_keys.h"

namespace kestrav::gtk {
namespace {

constexpr guint32 kFindOptions =
    WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

GtkWidget* icon_button(const char* icon, const char* tip) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_BUTTON);
  gtk_widget_set_tooltip_text(button, tip);
  gtk_widget_set_can_focus(button, FALSE);  // the focus stays in the text
  gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
  return button;
}

}  // namespace

FindBar::FindBar(WebKitWebView* view, GtkOverlay* overlay, platform::HandlerGuard& guard)
    : view_(view), finder_(webkit_web_view_get_find_controller(view)), guard_(guard) {
  entry_ = gtk_search_entry_new();
  gtk_entry_set_width_chars(GTK_ENTRY(entry_), 24);
  count_ = gtk_label_new("");
  gtk_label_set_width_chars(GTK_LABEL(count_), 11);
  gtk_style_context_add_class(gtk_widget_get_style_context(count_), "dim-label");
  GtkWidget* previous = icon_button("go-up-symbolic", "Previous match (Shift+Enter)");
  GtkWidget* next = icon_button("go-down-symbolic", "Next match (Enter)");
  GtkWidget* close = icon_button("window-close-symbolic", "Close (Escape)");

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  gtk_container_add(GTK_CONTAINER(row), entry_);
  gtk_container_add(GTK_CONTAINER(row), count_);
  gtk_container_add(GTK_CONTAINER(row), previous);
  gtk_container_add(GTK_CONTAINER(row), next);
  gtk_container_add(GTK_CONTAINER(row), close);
  // The theme's floating-bar look, over the page.
  bar_ = gtk_frame_new(nullptr);
  gtk_style_context_add_class(gtk_widget_get_style_context(bar_), "app-notification");
  gtk_container_add(GTK_CONTAINER(bar_), row);
  gtk_widget_set_halign(bar_, GTK_ALIGN_END);
  gtk_widget_set_valign(bar_, GTK_ALIGN_START);
  gtk_widget_set_margin_end(bar_, 16);
  gtk_widget_show_all(row);
  gtk_widget_set_no_show_all(bar_, TRUE);  // hidden until opened
  gtk_overlay_add_overlay(overlay, bar_);
  // GTK may destroy the bar with its window before this object goes.
  for (GtkWidget* widget : {bar_, entry_, count_}) {
    g_object_ref(widget);
  }

  g_signal_connect(entry_, "search-changed", G_CALLBACK(on_changed), this);
  g_signal_connect(entry_, "key-press-event", G_CALLBACK(on_key), this);
  g_signal_connect_swapped(previous, "clicked", G_CALLBACK(+[](FindBar* bar) { bar->previous(); }),
                           this);
  g_signal_connect_swapped(next, "clicked", G_CALLBACK(+[](FindBar* bar) { bar->next(); }), this);
  g_signal_connect_swapped(close, "clicked", G_CALLBACK(+[](FindBar* bar) { bar->close(); }), this);
  g_signal_connect(finder_, "counted-matches", G_CALLBACK(on_counted), this);
  g_signal_connect(finder_, "failed-to-find-text", G_CALLBACK(on_failed), this);
}

FindBar::~FindBar() {
  g_signal_handlers_disconnect_by_data(finder_, this);
  g_signal_handlers_disconnect_by_data(entry_, this);
  gtk_widget_destroy(bar_);
  for (GtkWidget* widget : {bar_, entry_, count_}) {
    g_object_unref(widget);
  }
}

const char* FindBar::text() const {
  return gtk_entry_get_text(GTK_ENTRY(entry_));
}

void FindBar::open() {
  gtk_widget_show(bar_);
  gtk_widget_grab_focus(entry_);  // selects the text, so that typing replaces it
  search();
}

void FindBar::close() {
  if (!gtk_widget_get_visible(bar_)) {
    return;
  }
  webkit_find_controller_search_finish(finder_);
  gtk_widget_hide(bar_);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void FindBar::next() {
  if (!gtk_widget_get_visible(bar_)) {
    open();
  } else if (*text() != '\0') {
    webkit_find_controller_search_next(finder_);
  }
}

void FindBar::previous() {
  if (!gtk_widget_get_visible(bar_)) {
    open();
  } else if (*text() != '\0') {
    webkit_find_controller_search_previous(finder_);
  }
}

void FindBar::search() {
  if (*text() == '\0') {
    webkit_find_controller_search_finish(finder_);
    gtk_label_set_text(GTK_LABEL(count_), "");
    return;
  }
  webkit_find_controller_search(finder_, text(), kFindOptions, G_MAXUINT);
  webkit_find_controller_count_matches(finder_, text(), kFindOptions, G_MAXUINT);
}

void FindBar::on_changed(GtkSearchEntry*, gpointer self) {
  static_cast<FindBar*>(self)->search();
}

gboolean FindBar::on_key(GtkWidget*, GdkEventKey* event, gpointer self) {
  auto* bar = static_cast<FindBar*>(self);
  switch (platform::find_bar_key_action(key_chord(*event))) {
    case platform::FindBarAction::next:
      bar->next();
      return TRUE;
    case platform::FindBarAction::previous:
      bar->previous();
      return TRUE;
    case platform::FindBarAction::close:
      bar->close();
      return TRUE;
    case platform::FindBarAction::none:
      return FALSE;
  }
  return FALSE;
}

void FindBar::on_counted(WebKitFindController*, guint count, gpointer self) {
  auto* bar = static_cast<FindBar*>(self);
  bar->guard_.guard([&] {
    gtk_label_set_text(GTK_LABEL(bar->count_), platform::find_match_count_text(count).c_str());
  });
}

void FindBar::on_failed(WebKitFindController*, gpointer self) {
  auto* bar = static_cast<FindBar*>(self);
  bar->guard_.guard([&] {
    gtk_label_set_text(GTK_LABEL(bar->count_), platform::find_match_count_text(0).c_str());
  });
}

}  // namespace kestrav::gtk
