// Runs the shell's application on the Win32 window and event loop, with a stand-in web-view layer
// in place of the engine, and checks the main window under Wine: its class, title and client
// size, the minimum size enforced in WM_SIZE, the small icon, ordered posts from another thread,
// and that a close request ends the loop with status 0. Prints each failed check; exit status 0
// when all hold.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "context/context.h"
#include "shell/application.h"
#include "shell/platform.h"
#include "shell/win32/win32_window.h"

namespace kestrav {
namespace {

int failures = 0;

void expect(bool holds, const std::string& what) {
  if (!holds) {
    ++failures;
    std::fprintf(stderr, "FAILED: %s\n", what.c_str());
  }
}

std::string size_text(long width, long height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

class StandInWebView : public platform::WebView {
 public:
  void add_initialization_script(std::string) override {}
  bool register_scheme(const std::string&, platform::SchemeHandler) override { return true; }
  void set_host_message_handler(platform::HostMessageHandler) override {}
  void set_host_message_room(platform::HostMessageRoom) override {}
  void set_page_load_handler(platform::PageLoadHandler) override {}
  void set_navigation_handler(platform::NavigationHandler) override {}
  void navigate(const std::string&) override {}
  void evaluate_script(std::string) override {}
  std::uint64_t document_generation() const override { return 0; }
  void evaluate_script_in(std::uint64_t, std::string) override {}
};

// The Win32 window, with the stand-in in place of its web view.
class HostWindow : public platform::Window {
 public:
  explicit HostWindow(std::unique_ptr<platform::Window> window) : window_(std::move(window)) {}
  std::unique_ptr<platform::WebView> create_web_view(const platform::WebViewSetup&) override {
    return std::make_unique<StandInWebView>();
  }
  Theme theme() const override { return window_->theme(); }
  win32::Win32Window& native() { return static_cast<win32::Win32Window&>(*window_); }

 private:
  std::unique_ptr<platform::Window> window_;
};

// The system's services, except that a runtime counts as present: no engine is needed.
class HostServices : public platform::Services {
 public:
  explicit HostServices(platform::Services& system) : system_(system) {}
  void declare_dpi_awareness() override { system_.declare_dpi_awareness(); }
  bool web_view_runtime_present() override { return true; }
  std::optional<std::string> local_app_data_folder() override {
    return system_.local_app_data_folder();
  }
  std::string executable_folder() override { return system_.executable_folder(); }
  void set_environment_variable(const std::string& name, const std::string& value) override {
    system_.set_environment_variable(name, value);
  }
  void show_message_dialog(const platform::MessageDialog& dialog) override {
    expect(false, "unexpected dialog: " + dialog.content);
  }

 private:
  platform::Services& system_;
};

class HostBackend : public platform::Backend {
 public:
  HostBackend() : system_(platform::create_native_backend()), services_(system_->services()) {}

  const platform::PlatformTraits& traits() const override { return system_->traits(); }
  platform::EventLoop& loop() override { return system_->loop(); }
  platform::Services& services() override { return services_; }

  std::unique_ptr<platform::Window> create_window(const WindowConfig& config,
                                                  std::optional<platform::RgbaImage> icon,
                                                  platform::Window*,
                                                  platform::WindowCallbacks callbacks) override {
    auto forward = std::move(callbacks.on_event);
    callbacks.on_event = [this, forward](const platform::WindowEvent& event) {
      events.push_back(event);
      if (forward) {
        forward(event);
      }
    };
    auto window = std::make_unique<HostWindow>(
        system_->create_window(config, icon, nullptr, std::move(callbacks)));
    main_window = &window->native();
    return window;
  }

  win32::Win32Window* main_window = nullptr;
  std::vector<platform::WindowEvent> events;

 private:
  std::unique_ptr<platform::Backend> system_;
  HostServices services_;
};

std::optional<platform::PhysicalSize> last_resize(
    const std::vector<platform::WindowEvent>& events) {
  for (auto event = events.rbegin(); event != events.rend(); ++event) {
    if (const auto* resized = std::get_if<platform::window_event::Resized>(&*event)) {
      return resized->size;
    }
  }
  return std::nullopt;
}

void check_window(HostBackend& backend) {
  HWND window = backend.main_window->handle();
  const double scale = backend.main_window->scale_factor();
  const long width = std::lround(1200 * scale);
  const long height = std::lround(800 * scale);
  const long min_width = std::lround(900 * scale);
  const long min_height = std::lround(600 * scale);

  wchar_t text[64] = {};
  GetClassNameW(window, text, 64);
  expect(std::wstring(text) == L"Kestrav Window", "window class \"Kestrav Window\"");
  GetWindowTextW(window, text, 64);
  expect(std::wstring(text) == L"Quorvel", "window title \"Quorvel\"");

  RECT client{};
  GetClientRect(window, &client);
  expect(client.right == width && client.bottom == height,
         "client area " + size_text(client.right, client.bottom) + ", expected " +
             size_text(width, height));

  auto small_icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL, 0));
  auto big_icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_BIG, 0));
  expect(small_icon != nullptr, "small icon set");
  expect(big_icon == nullptr, "big icon cleared");
  ICONINFO info{};
  if (small_icon != nullptr && GetIconInfo(small_icon, &info)) {
    BITMAP color{};
    GetObjectW(info.hbmColor, sizeof color, &color);
    expect(color.bmWidth == 256 && color.bmHeight == 256 && color.bmBitsPixel == 32,
           "small icon 256x256 at 32 bits, got " + size_text(color.bmWidth, color.bmHeight) +
               " at " + std::to_string(color.bmBitsPixel));
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
  }

  // Far below the minimum: WM_GETMINMAXINFO holds the window at 900 x 600.
  SetWindowPos(window, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  const auto resized = last_resize(backend.events);
  expect(resized && static_cast<long>(resized->width) == min_width &&
             static_cast<long>(resized->height) == min_height,
         "WM_SIZE after a small resize " +
             (resized ? size_text(resized->width, resized->height) : std::string("missing")) +
             ", expected " + size_text(min_width, min_height));
}

// Posts from another thread arrive on the main thread in the order they were made.
void check_post_order(platform::EventLoop& loop, std::shared_ptr<std::vector<int>> seen) {
  constexpr int kPosts = 1000;
  std::thread poster([&loop, seen] {
    for (int i = 0; i < kPosts; ++i) {
      loop.post([seen, i] { seen->push_back(i); });
    }
  });
  poster.join();
  loop.post([seen] {
    bool in_order = static_cast<int>(seen->size()) == kPosts;
    for (int i = 0; in_order && i < kPosts; ++i) {
      in_order = (*seen)[static_cast<std::size_t>(i)] == i;
    }
    expect(in_order, "posts from another thread run in order");
  });
}

int run_checks() {
  auto owned = std::make_unique<HostBackend>();
  HostBackend& backend = *owned;
  Application application(std::move(owned), AppBuilder(), build_context({}));

  auto seen = std::make_shared<std::vector<int>>();
  // Runs once the configured window exists: the loop runs its ready work first.
  backend.loop().post([&] {
    if (backend.main_window == nullptr) {
      expect(false, "the main window was not created");
      backend.loop().request_exit(1);
      return;
    }
    check_window(backend);
    check_post_order(backend.loop(), seen);
    // As the close box does: the shell allows it, the window goes, the loop ends with 0.
    backend.loop().post([&] { PostMessageW(backend.main_window->handle(), WM_CLOSE, 0, 0); });
  });

  const int code = application.run();
  expect(code == 0, "loop ended with " + std::to_string(code) + ", expected 0");
  bool destroyed = false;
  for (const auto& event : backend.events) {
    destroyed = destroyed || std::holds_alternative<platform::window_event::Destroyed>(event);
  }
  expect(destroyed, "the window reported its destruction");
  return code;
}

}  // namespace
}  // namespace kestrav

int main() {
  int code = 0;
  try {
    code = kestrav::run_checks();
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "FAILED: %s\n", failure.what());
    return 1;
  }
  if (kestrav::failures > 0) {
    return 1;
  }
  std::printf("window host: all checks passed\n");
  return code;
}
