#include "shell/gtk/gtk_window.h"

#include <cmath>

#include "shell/gtk/gtk_web_view.h"
#include "shell/gtk/theme.h"

namespace kestrav::gtk {
namespace {

int logical(double pixels) {
  return static_cast<int>(std::lround(pixels));
}

void apply_size_limits(GtkWindow* window, const WindowConfig& config) {
  GdkGeometry geometry{};
  int hints = 0;
  if (config.min_width || config.min_height) {
    geometry.min_width = logical(config.min_width.value_or(0));
    geometry.min_height = logical(config.min_height.value_or(0));
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (config.max_width || config.max_height) {
    geometry.max_width = config.max_width ? logical(*config.max_width) : G_MAXSHORT;
    geometry.max_height = config.max_height ? logical(*config.max_height) : G_MAXSHORT;
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints != 0) {
    gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
  }
}

GdkWMFunction window_functions(const WindowConfig& config) {
  int functions = GDK_FUNC_MOVE;
  if (config.resizable) {
    functions |= GDK_FUNC_RESIZE;
  }
  if (config.minimizable) {
    functions |= GDK_FUNC_MINIMIZE;
  }
  if (config.maximizable) {
    functions |= GDK_FUNC_MAXIMIZE;
  }
  if (config.closable) {
    functions |= GDK_FUNC_CLOSE;
  }
  return static_cast<GdkWMFunction>(functions);
}

}  // namespace

GtkShellWindow::GtkShellWindow(GtkEventLoop& loop, const WindowConfig& config,
                               std::optional<platform::RgbaImage> icon, GtkShellWindow* parent,
                               platform::WindowCallbacks callbacks)
    : loop_(loop), callbacks_(std::move(callbacks)), functions_(window_functions(config)) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(window_);
  // Everything that shows in the first frame is set before the window is shown.
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_default_size(window, logical(config.width), logical(config.height));
  apply_size_limits(window, config);
  gtk_window_set_resizable(window, config.resizable);
  if (!config.resizable) {
    // A fixed-size GTK window takes its content's size rather than the default size.
    gtk_widget_set_size_request(window_, logical(config.width), logical(config.height));
  }
  gtk_window_set_decorated(window, config.decorations);
  gtk_window_set_deletable(window, config.closable);
  gtk_window_set_keep_above(window, config.always_on_top);
  gtk_window_set_keep_below(window, config.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(window, config.skip_taskbar);
  gtk_window_set_accept_focus(window, config.focusable);
  gtk_window_set_focus_on_map(window, config.focus && config.focusable);
  if (parent != nullptr && parent->widget() != nullptr) {
    gtk_window_set_transient_for(window, parent->widget());
  }
  if (config.x && config.y) {
    gtk_window_move(window, logical(*config.x), logical(*config.y));
  } else if (config.center) {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  }
  if (icon && icon->pixels.size() >= std::size_t{icon->width} * icon->height * 4) {
    // The pixels are the program's constant data: the pixbuf refers to them in place.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(
        icon->pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon->width),
        static_cast<int>(icon->height), static_cast<int>(icon->width * 4), nullptr, nullptr);
    gtk_window_set_icon(window, pixbuf);
    g_object_unref(pixbuf);
  }
  GtkSettings* settings = gtk_settings_get_default();
  if (config.theme) {
    g_object_set(settings, "gtk-application-prefer-dark-theme", *config.theme == Theme::dark,
                 nullptr);
  }
  if (config.transparent) {
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_))) {
      gtk_widget_set_visual(window_, visual);
    }
    gtk_widget_set_app_paintable(window_, TRUE);
  }

  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus_out), this);
  g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(on_scale_factor), this);
  if (!(config.resizable && config.minimizable && config.maximizable && config.closable)) {
    g_signal_connect(window_, "realize", G_CALLBACK(on_realize), this);
  }
  g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(on_theme_setting), this);
  g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme",
                   G_CALLBACK(on_theme_setting), this);

  if (config.maximized) {
    gtk_window_maximize(window);
  }
  if (config.fullscreen) {
    gtk_window_fullscreen(window);
  }
  if (config.visible_on_all_workspaces) {
    gtk_window_stick(window);
  }
  if (config.visible) {
    gtk_widget_show(window_);
  }
}

GtkShellWindow::~GtkShellWindow() {
  g_signal_handlers_disconnect_by_data(gtk_settings_get_default(), this);
  if (window_ != nullptr) {
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(window_);
  }
}

std::unique_ptr<platform::WebView> GtkShellWindow::create_web_view(
    const platform::WebViewSetup& setup) {
  if (window_ == nullptr) {
    throw platform::Error("the window is gone");
  }
  return std::make_unique<GtkShellWebView>(*this, setup);
}

void GtkShellWindow::notify(const platform::WindowEvent& event) {
  if (callbacks_.on_event) {
    loop_.guard([&] { callbacks_.on_event(event); });
  }
}

platform::PhysicalSize GtkShellWindow::inner_size() const {
  int scale = gtk_widget_get_scale_factor(window_);
  int width = 0;
  int height = 0;
  gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
  return {static_cast<std::uint32_t>(width * scale), static_cast<std::uint32_t>(height * scale)};
}

Theme GtkShellWindow::theme() const {
  gchar* name = nullptr;
  gboolean prefer_dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-theme-name", &name,
               "gtk-application-prefer-dark-theme", &prefer_dark, nullptr);
  Theme theme = theme_from_settings(name != nullptr ? name : "", prefer_dark);
  g_free(name);
  return theme;
}

gboolean GtkShellWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<GtkShellWindow*>(self);
  if (!window->callbacks_.on_close_requested) {
    return FALSE;
  }
  bool allowed = window->loop_.guard(true, [&] { return window->callbacks_.on_close_requested(); });
  return allowed ? FALSE : TRUE;  // FALSE lets GTK destroy the window
}

void GtkShellWindow::on_destroy(GtkWidget* widget, gpointer self) {
  auto* window = static_cast<GtkShellWindow*>(self);
  g_signal_handlers_disconnect_by_data(widget, self);
  window->window_ = nullptr;
  window->notify(platform::window_event::Destroyed{});
}

gboolean GtkShellWindow::on_configure(GtkWidget*, GdkEventConfigure*, gpointer self) {
  auto* window = static_cast<GtkShellWindow*>(self);
  window->notify(platform::window_event::Resized{window->inner_size()});
  int scale = gtk_widget_get_scale_factor(window->window_);
  int x = 0;
  int y = 0;
  gtk_window_get_position(GTK_WINDOW(window->window_), &x, &y);
  window->notify(platform::window_event::Moved{{x * scale, y * scale}});
  return FALSE;
}

gboolean GtkShellWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkShellWindow*>(self)->notify(platform::window_event::Focused{});
  return FALSE;
}

gboolean GtkShellWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkShellWindow*>(self)->notify(platform::window_event::Blurred{});
  return FALSE;
}

void GtkShellWindow::on_scale_factor(GObject*, GParamSpec*, gpointer self) {
  auto* window = static_cast<GtkShellWindow*>(self);
  double scale = gtk_widget_get_scale_factor(window->window_);
  window->notify(platform::window_event::ScaleChanged{scale, window->inner_size()});
}

void GtkShellWindow::on_theme_setting(GObject*, GParamSpec*, gpointer self) {
  auto* window = static_cast<GtkShellWindow*>(self);
  window->notify(platform::window_event::ThemeChanged{window->theme()});
}

void GtkShellWindow::on_realize(GtkWidget* widget, gpointer self) {
  // Maximize, minimize and close are told to the window manager through the X window.
  gdk_window_set_functions(gtk_widget_get_window(widget),
                           static_cast<GtkShellWindow*>(self)->functions_);
}

}  // namespace kestrav::gtk
