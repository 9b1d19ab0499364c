#include "shell/gtk/file_drag.h"

#include <string>
#include <utility>
#include <vector>

namespace kestrav::gtk {
namespace {

GdkAtom uri_list() {
  return gdk_atom_intern_static_string("text/uri-list");
}

std::vector<std::string> file_paths(GtkSelectionData* data) {
  std::vector<std::string> paths;
  gchar** uris = gtk_selection_data_get_uris(data);
  if (uris == nullptr) {
    return paths;
  }
  for (gchar** uri = uris; *uri != nullptr; ++uri) {
    // Only local files have a path; other addresses are left out.
    if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
      paths.emplace_back(path);
      g_free(path);
    }
  }
  g_strfreev(uris);
  return paths;
}

}  // namespace

FileDragTracker::FileDragTracker(GtkWidget* widget, platform::HandlerGuard& guard, Notify notify)
    : widget_(widget), guard_(guard), notify_(std::move(notify)) {
  g_signal_connect(widget_, "drag-motion", G_CALLBACK(on_motion), this);
  g_signal_connect(widget_, "drag-leave", G_CALLBACK(on_leave), this);
  g_signal_connect(widget_, "drag-drop", G_CALLBACK(on_drop), this);
  g_signal_connect(widget_, "drag-data-received", G_CALLBACK(on_data), this);
}

FileDragTracker::~FileDragTracker() {
  cancel_leave();
  reset();
  g_signal_handlers_disconnect_by_data(widget_, this);
}

bool FileDragTracker::is_file_drag(GdkDragContext* context) const {
  if (gtk_drag_get_source_widget(context) != nullptr) {
    return false;  // dragged inside the program: the page handles it
  }
  for (GList* target = gdk_drag_context_list_targets(context); target != nullptr;
       target = target->next) {
    if (GDK_POINTER_TO_ATOM(target->data) == uri_list()) {
      return true;
    }
  }
  return false;
}

platform::DragPosition FileDragTracker::physical(gint x, gint y) const {
  double scale = gtk_widget_get_scale_factor(widget_);
  return {x * scale, y * scale};
}

void FileDragTracker::cancel_leave() {
  if (leave_source_ != 0) {
    g_source_remove(leave_source_);
    leave_source_ = 0;
  }
}

void FileDragTracker::reset() {
  g_clear_object(&drag_);
  entered_ = false;
  dropping_ = false;
}

gboolean FileDragTracker::on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                                    guint time, gpointer self) {
  auto* tracker = static_cast<FileDragTracker*>(self);
  if (context != tracker->drag_) {
    if (!tracker->is_file_drag(context)) {
      return FALSE;
    }
    tracker->cancel_leave();
    tracker->reset();
    tracker->drag_ = GDK_DRAG_CONTEXT(g_object_ref(context));
    tracker->position_ = tracker->physical(x, y);
    // The paths arrive in drag-data-received, which reports the entry.
    gtk_drag_get_data(widget, context, uri_list(), time);
  } else {
    tracker->position_ = tracker->physical(x, y);
    if (tracker->entered_) {
      tracker->notify_(platform::window_event::DragOver{tracker->position_});
    }
  }
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

void FileDragTracker::on_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer self) {
  auto* tracker = static_cast<FileDragTracker*>(self);
  if (context != tracker->drag_) {
    return;
  }
  g_signal_stop_emission_by_name(widget, "drag-leave");
  // GTK also sends a leave right before a drop; report it only if no drop follows.
  tracker->cancel_leave();
  tracker->leave_source_ = g_idle_add(report_leave, tracker);
}

gboolean FileDragTracker::report_leave(gpointer self) {
  auto* tracker = static_cast<FileDragTracker*>(self);
  tracker->leave_source_ = 0;
  if (!tracker->dropping_) {
    bool entered = tracker->entered_;
    tracker->reset();
    if (entered) {
      tracker->notify_(platform::window_event::DragLeft{});
    }
  }
  return G_SOURCE_REMOVE;
}

gboolean FileDragTracker::on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                                  guint time, gpointer self) {
  auto* tracker = static_cast<FileDragTracker*>(self);
  if (context != tracker->drag_) {
    return FALSE;
  }
  tracker->cancel_leave();
  tracker->dropping_ = true;
  tracker->position_ = tracker->physical(x, y);
  gtk_drag_get_data(widget, context, uri_list(), time);
  return TRUE;
}

void FileDragTracker::on_data(GtkWidget* widget, GdkDragContext* context, gint, gint,
                              GtkSelectionData* data, guint, guint time, gpointer self) {
  auto* tracker = static_cast<FileDragTracker*>(self);
  if (context != tracker->drag_) {
    return;
  }
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  const bool dropping = tracker->dropping_;
  if (dropping) {
    tracker->reset();
    gtk_drag_finish(context, TRUE, FALSE, time);
  } else if (tracker->entered_) {
    return;
  }
  tracker->entered_ = !dropping;
  // The path list allocates: inside the guard, so that a failure cannot cross GTK's frames.
  tracker->guard_.guard([&] {
    std::vector<std::string> paths = file_paths(data);
    if (dropping) {
      tracker->notify_(platform::window_event::DragDropped{std::move(paths), tracker->position_});
    } else {
      tracker->notify_(platform::window_event::DragEntered{std::move(paths), tracker->position_});
    }
  });
}

}  // namespace kestrav::gtk
