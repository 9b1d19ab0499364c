#pragma once
// Takes file drags from other programs away from the engine and reports them as window
// notifications: entered (with the paths), over, dropped (with the paths), left. Drags that
// start inside the program, or carry no file list, stay the engine's.

#include <gtk/gtk.h>

#include <functional>

#include "shell/handler_guard.h"
#include "shell/platform.h"

namespace kestrav::gtk {

class FileDragTracker {
 public:
  using Notify = std::function<void(const platform::WindowEvent&)>;

  // The callbacks' work runs through `guard`: the path list is made in them.
  FileDragTracker(GtkWidget* widget, platform::HandlerGuard& guard, Notify notify);
  ~FileDragTracker();

  FileDragTracker(const FileDragTracker&) = delete;
  FileDragTracker& operator=(const FileDragTracker&) = delete;

 private:
  static gboolean on_motion(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer);
  static void on_leave(GtkWidget*, GdkDragContext*, guint time, gpointer);
  static gboolean on_drop(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer);
  static void on_data(GtkWidget*, GdkDragContext*, gint x, gint y, GtkSelectionData*, guint info,
                      guint time, gpointer);
  static gboolean report_leave(gpointer);

  bool is_file_drag(GdkDragContext* context) const;
  platform::DragPosition physical(gint x, gint y) const;
  void cancel_leave();
  void reset();

  GtkWidget* widget_;
  platform::HandlerGuard& guard_;
  Notify notify_;
  GdkDragContext* drag_ = nullptr;  // the drag being tracked, held so its address stays its own
  bool entered_ = false;
  bool dropping_ = false;
  platform::DragPosition position_;
  guint leave_source_ = 0;
};

}  // namespace kestrav::gtk
