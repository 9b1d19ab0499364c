// The Win32 + WebView2 backend.

#include "shell/platform.h"
#include "shell/win32/dpi_awareness.h"
#include "shell/win32/win32_event_loop.h"
#include "shell/win32/win32_services.h"
#include "shell/win32/win32_window.h"

namespace kestrav::platform {
namespace {

constexpr PlatformTraits kWindows{
    .os_name = "windows",
    .http_scheme_form = true,
    .path_separator = "\\",
    .path_delimiter = ";",
};

class Win32Backend : public Backend {
 public:
  const PlatformTraits& traits() const override { return kWindows; }
  EventLoop& loop() override { return loop_; }
  Services& services() override { return services_; }

  std::unique_ptr<Window> create_window(const WindowConfig& config, std::optional<RgbaImage> icon,
                                        Window* parent, WindowCallbacks callbacks) override {
    return std::make_unique<win32::Win32Window>(
        loop_, config, icon, static_cast<win32::Win32Window*>(parent), std::move(callbacks));
  }

 private:
  win32::Win32EventLoop loop_;
  win32::Win32Services services_;
};

}  // namespace

std::unique_ptr<Backend> create_native_backend() {
  // Before the loop's message-only window, the process's first: a window keeps the awareness
  // it was made with.
  win32::declare_dpi_awareness();
  return std::make_unique<Win32Backend>();
}

}  // namespace kestrav::platform
