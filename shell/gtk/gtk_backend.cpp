// The GTK 3 + WebKitGTK backend.

#include <gtk/gtk.h>

#include "shell/gtk/gtk_event_loop.h"
#include "shell/gtk/gtk_services.h"
#include "shell/gtk/gtk_window.h"
#include "shell/platform.h"

namespace kestrav::platform {
namespace {

constexpr PlatformTraits kLinux{
    .os_name = "linux",
    .http_scheme_form = false,
    .path_separator = "/",
    .path_delimiter = ":",
};

class GtkBackend : public Backend {
 public:
  const PlatformTraits& traits() const override { return kLinux; }
  EventLoop& loop() override { return loop_; }
  Services& services() override { return services_; }

  std::unique_ptr<Window> create_window(const WindowConfig& config, std::optional<RgbaImage> icon,
                                        Window* parent, WindowCallbacks callbacks) override {
    return std::make_unique<gtk::GtkShellWindow>(
        loop_, config, icon, static_cast<gtk::GtkShellWindow*>(parent), std::move(callbacks));
  }

 private:
  gtk::GtkEventLoop loop_;
  gtk::GtkServices services_;
};

}  // namespace

std::unique_ptr<Backend> create_native_backend() {
  if (!gtk_init_check(nullptr, nullptr)) {
    throw Error("cannot open the display: GTK failed to initialize");
  }
  return std::make_unique<GtkBackend>();
}

}  // namespace kestrav::platform
