#pragma once
// A GTK top-level window made from a window configuration.

#include <gtk/gtk.h>

#include <optional>

#include "shell/gtk/gtk_event_loop.h"
#include "shell/platform.h"

namespace kestrav::gtk {

class GtkShellWindow : public platform::Window {
 public:
  GtkShellWindow(GtkEventLoop& loop, const WindowConfig& config,
                 std::optional<platform::RgbaImage> icon, GtkShellWindow* parent,
                 platform::WindowCallbacks callbacks);
  ~GtkShellWindow() override;

  std::unique_ptr<platform::WebView> create_web_view(const platform::WebViewSetup& setup) override;
  Theme theme() const override;

  // nullptr once GTK has destroyed the window.
  GtkWindow* widget() const { return window_ ? GTK_WINDOW(window_) : nullptr; }
  GtkEventLoop& loop() const { return loop_; }
  // Hands a notification to the shell; a failure there ends the loop.
  void notify(const platform::WindowEvent& event);

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);
  static void on_scale_factor(GObject*, GParamSpec*, gpointer self);
  static void on_theme_setting(GObject*, GParamSpec*, gpointer self);
  static void on_realize(GtkWidget*, gpointer self);

  platform::PhysicalSize inner_size() const;

  GtkEventLoop& loop_;
  platform::WindowCallbacks callbacks_;
  GtkWidget* window_ = nullptr;
  GdkWMFunction functions_;
};

}  // namespace kestrav::gtk
