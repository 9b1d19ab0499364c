#pragma once
// A top-level Win32 window made from a window configuration.

#include <windows.h>

#include <memory>
#include <optional>

#include "shell/platform.h"
#include "shell/win32/win32_event_loop.h"

namespace kestrav::win32 {

inline constexpr wchar_t kDefaultWindowClass[] = L"Kestrav Window";

class Win32Window : public platform::Window {
 public:
  // Creates and shows the window. Throws platform::Error.
  Win32Window(Win32EventLoop& loop, const WindowConfig& config,
              std::optional<platform::RgbaImage> icon, Win32Window* parent,
              platform::WindowCallbacks callbacks);
  ~Win32Window() override;

  std::unique_ptr<platform::WebView> create_web_view(const platform::WebViewSetup& setup) override;
  Theme theme() const override { return theme_; }

  // nullptr once the window is destroyed.
  HWND handle() const { return window_; }
  Win32EventLoop& loop() const { return loop_; }
  // The monitor's scale factor for this window (1 at 96 dots per inch).
  double scale_factor() const;
  // Hands a notification to the shell; a failure there ends the loop.
  void notify(const platform::WindowEvent& event);
  // The child window that fills the client area and follows its size (the web view's host).
  // It is sent kParentMovedMessage whenever the window moves.
  void set_content(HWND content);
  static constexpr UINT kParentMovedMessage = WM_APP + 0x100;

 private:
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
  void apply_size(const WindowConfig& config);
  void show(const WindowConfig& config);
  void fill_min_max(MINMAXINFO& info) const;
  void apply_theme(Theme theme);
  platform::PhysicalSize inner_size() const;

  Win32EventLoop& loop_;
  platform::WindowCallbacks callbacks_;
  HWND window_ = nullptr;
  HWND content_ = nullptr;
  HICON icon_ = nullptr;
  std::optional<double> min_width_, min_height_, max_width_, max_height_;
  std::optional<Theme> fixed_theme_;
  Theme theme_ = Theme::light;
};

}  // namespace kestrav::win32
