/*
 * Makes a native top-level window from a WindowConfig and turns its messages into platform window
 * events. The constructor registers the class, creates the window hidden, then sets its theme and
 * size before showing it. window_procedure ties the HWND to its Win32Window through GWLP_USERDATA,
 * and handle_message answers what arrives after that. The configuration gives logical client sizes
 * while Win32 wants outer sizes in physical pixels, so scaled and outer_size convert between them.
 * window_ is set at WM_NCCREATE and cleared at WM_NCDESTROY, so a null handle afterwards means
 * that the window is gone.
 */
#include "shell/win32/win32_window.h"

#include <dwmapi.h>

#include <cmath>
#include <string>
#include <utility>

#include "base/windows_text.h"
#include "shell/win32/native_icon.h"
#include "shell/win32/webview2_host.h"

namespace kestrav::win32 {
namespace {

constexpr double kDefaultDpi = 96.0;
constexpr DWORD kUseImmersiveDarkMode = 20;  // DWMWA_USE_IMMERSIVE_DARK_MODE

void register_class(const std::wstring& name, WNDPROC procedure) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // Win32 takes a system colour here as its index plus one, cast to a brush.
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = name.c_str();
  // A second window of the same class finds the name registered already, which is no failure.
  if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    throw platform::Error("cannot register the window class: " + os_error_text(GetLastError()));
  }
}

// WS_VISIBLE is left out on purpose: the window stays hidden until show(), after theme and size
// are set. WS_CLIPCHILDREN keeps the parent from painting over the content child.
DWORD window_style(const WindowConfig& config) {
  DWORD style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  style |= config.decorations ? WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU : WS_POPUP;
  if (config.resizable) {
    style |= WS_THICKFRAME;
  }
  if (config.minimizable) {
    style |= WS_MINIMIZEBOX;
  }
  if (config.maximizable) {
    style |= WS_MAXIMIZEBOX;
  }
  return style;
}

DWORD window_ex_style(const WindowConfig& config) {
  DWORD style = WS_EX_WINDOWEDGE;
  if (config.always_on_top) {
    style |= WS_EX_TOPMOST;
  }
  if (!config.focusable) {
    style |= WS_EX_NOACTIVATE;
  }
  return style;
}

// The apps' light/dark setting of the user's personalisation.
Theme system_theme() {
  // The result of the registry read is not checked: when the value is missing, the preset 1 stays
  // and the theme is light.
  DWORD light = 1;
  DWORD size = sizeof light;
  RegGetValueW(HKEY_CURRENT_USER,
               L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
               L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
  return light == 0 ? Theme::dark : Theme::light;
}

// The outer size of a window whose client area has this size.
SIZE outer_size(HWND window, int client_width, int client_height, UINT dpi) {
  RECT rect{0, 0, client_width, client_height};
  // The rectangle grows outwards from the client area, so left and top can turn negative. With a
  // frame of 8 pixels on each side, a client width of 800 becomes -8 to 808, which is 816. FALSE
  // stands for no menu bar.
  AdjustWindowRectExForDpi(&rect, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)), dpi);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

int scaled(double logical, double scale) {
  // Rounds to the nearest pixel, halves away from zero: 333 at scale 1.5 is 499.5 and gives 500.
  return static_cast<int>(std::lround(logical * scale));
}

}  // namespace

Win32Window::Win32Window(Win32EventLoop& loop, const WindowConfig& config,
                         std::optional<platform::RgbaImage> icon, Win32Window* parent,
                         platform::WindowCallbacks callbacks)
    : loop_(loop),
      callbacks_(std::move(callbacks)),
      min_width_(config.min_width),
      min_height_(config.min_height),
      max_width_(config.max_width),
      max_height_(config.max_height),
      fixed_theme_(config.theme) {
  // Made before the window so that a refused icon leaves nothing behind.
  if (icon) {
    icon_ = create_icon(*icon);
  }
  const std::wstring class_name =
      config.window_classname ? widen(*config.window_classname) : kDefaultWindowClass;
  register_class(class_name, window_procedure);

  // An owned window stays above its owner and is destroyed with it. A parent whose window is
  // already gone has a null handle, which makes this window unowned.
  HWND owner = parent != nullptr ? parent->handle() : nullptr;
  // Passing this as the last argument is what lets window_procedure find the object at
  // WM_NCCREATE. Messages are handled during this call, so the callbacks can run before the
  // constructor returns.
  window_ =
      CreateWindowExW(window_ex_style(config), class_name.c_str(), widen(config.title).c_str(),
                      window_style(config), CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                      CW_USEDEFAULT, owner, nullptr, GetModuleHandleW(nullptr), this);
  if (window_ == nullptr) {
    // The error is saved first because DestroyIcon may overwrite it. The icon is freed here since
    // the destructor does not run when a constructor throws.
    const DWORD error = GetLastError();
    if (icon_ != nullptr) {
      DestroyIcon(icon_);
    }
    throw platform::Error("cannot create the window: " + os_error_text(error));
  }
  // The small icon is the caption's; the big one stays unset, so the system picks the taskbar's.
  SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
  SendMessageW(window_, WM_SETICON, ICON_BIG, 0);
  if (!config.closable) {
    EnableMenuItem(GetSystemMenu(window_, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  }
  if (config.content_protected) {
    SetWindowDisplayAffinity(window_, WDA_EXCLUDEFROMCAPTURE);
  }
  // The theme is set before show() so that the caption first appears in the right colours.
  apply_theme(fixed_theme_.value_or(system_theme()));
  apply_size(config);
  show(config);
}

Win32Window::~Win32Window() {
  // The shell is letting go of the window: it wants no more notifications.
  callbacks_ = {};
  // window_ is null here if the window was closed earlier. The window goes before the icon, which
  // its caption uses until then.
  if (window_ != nullptr) {
    DestroyWindow(window_);
  }
  if (icon_ != nullptr) {
    DestroyIcon(icon_);
  }
}

std::unique_ptr<platform::WebView> Win32Window::create_web_view(
    const platform::WebViewSetup& setup) {
  return std::make_unique<WebView2Host>(*this, setup);
}

double Win32Window::scale_factor() const {
  // 144 dots per inch give 1.5; without a window the scale is 1.
  UINT dpi = window_ != nullptr ? GetDpiForWindow(window_) : 0;
  return (dpi != 0 ? dpi : kDefaultDpi) / kDefaultDpi;
}

void Win32Window::notify(const platform::WindowEvent& event) {
  if (callbacks_.on_event) {
    loop_.guard([&] { callbacks_.on_event(event); });
  }
}

void Win32Window::set_content(HWND content) {
  content_ = content;
  // A client rectangle starts at 0,0, so right and bottom are its width and height. The content is
  // placed at once because no WM_SIZE comes until the next resize.
  RECT client{};
  GetClientRect(window_, &client);
  SetWindowPos(content_, nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Window::apply_size(const WindowConfig& config) {
  const UINT dpi = GetDpiForWindow(window_);
  const double scale = (dpi != 0 ? dpi : kDefaultDpi) / kDefaultDpi;
  const SIZE outer =
      outer_size(window_, scaled(config.width, scale), scaled(config.height, scale), dpi);
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  int x = 0;
  int y = 0;
  // Both coordinates are needed; with only one of them the window is centred or left where the
  // system put it.
  if (config.x && config.y) {
    x = scaled(*config.x, scale);
    y = scaled(*config.y, scale);
  } else if (config.center) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& area = monitor.rcWork;
    // Centres within the work area, which excludes the taskbar. On an area from 0 to 1920 an outer
    // width of 816 gives x = 552; area.left matters on monitors that don't start at 0.
    x = area.left + (area.right - area.left - outer.cx) / 2;
    y = area.top + (area.bottom - area.top - outer.cy) / 2;
  } else {
    flags |= SWP_NOMOVE;  // where the system put it
  }
  SetWindowPos(window_, nullptr, x, y, outer.cx, outer.cy, flags);
}

void Win32Window::show(const WindowConfig& config) {
  if (config.always_on_bottom) {
    SetWindowPos(window_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  if (config.fullscreen) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor);
    // Without caption and sizing frame the client area can fill the whole monitor. The other style
    // bits are kept.
    SetWindowLongPtrW(window_, GWL_STYLE,
                      (GetWindowLongPtrW(window_, GWL_STYLE) &
                       ~static_cast<LONG_PTR>(WS_CAPTION | WS_THICKFRAME)) |
                          WS_POPUP);
    const RECT& area = monitor.rcMonitor;
    // SWP_FRAMECHANGED makes the system recompute the frame; without it the style change above
    // would not take effect.
    SetWindowPos(window_, nullptr, area.left, area.top, area.right - area.left,
                 area.bottom - area.top, SWP_NOZORDER | SWP_FRAMECHANGED | SWP_NOACTIVATE);
  }
  if (!config.visible) {
    return;
  }
  int command = config.focus ? SW_SHOW : SW_SHOWNOACTIVATE;
  // Full screen wins over maximized, since maximizing would replace the bounds just set. A
  // maximized window is activated whatever config.focus says.
  if (config.maximized && !config.fullscreen) {
    command = SW_SHOWMAXIMIZED;
  }
  ShowWindow(window_, command);
  UpdateWindow(window_);
}

// Turns the logical client limits into outer pixels at the window's current DPI on every request,
// so they still hold after a move to another monitor. A limit that is not configured leaves the
// system's value in place; the 0 passed for it is computed but not used.
void Win32Window::fill_min_max(MINMAXINFO& info) const {
  const UINT dpi = GetDpiForWindow(window_);
  const double scale = (dpi != 0 ? dpi : kDefaultDpi) / kDefaultDpi;
  if (min_width_ || min_height_) {
    const SIZE outer = outer_size(window_, min_width_ ? scaled(*min_width_, scale) : 0,
                                  min_height_ ? scaled(*min_height_, scale) : 0, dpi);
    if (min_width_) {
      info.ptMinTrackSize.x = outer.cx;
    }
    if (min_height_) {
      info.ptMinTrackSize.y = outer.cy;
    }
  }
  if (max_width_ || max_height_) {
    const SIZE outer = outer_size(window_, max_width_ ? scaled(*max_width_, scale) : 0,
                                  max_height_ ? scaled(*max_height_, scale) : 0, dpi);
    if (max_width_) {
      info.ptMaxTrackSize.x = outer.cx;
    }
    if (max_height_) {
      info.ptMaxTrackSize.y = outer.cy;
    }
  }
}

void Win32Window::apply_theme(Theme theme) {
  theme_ = theme;
  // The attribute is read as a four-byte BOOL, so a C++ bool would have the wrong size.
  const BOOL dark = theme == Theme::dark;
  DwmSetWindowAttribute(window_, kUseImmersiveDarkMode, &dark, sizeof dark);
}

platform::PhysicalSize Win32Window::inner_size() const {
  RECT client{};
  GetClientRect(window_, &client);
  return {static_cast<std::uint32_t>(client.right), static_cast<std::uint32_t>(client.bottom)};
}

LRESULT CALLBACK Win32Window::window_procedure(HWND window, UINT message, WPARAM wparam,
                                               LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* self = static_cast<Win32Window*>(create->lpCreateParams);
    // Messages sent while CreateWindowExW is still running already need window_, before the
    // constructor can assign its result.
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Some messages, such as the first WM_GETMINMAXINFO, arrive before WM_NCCREATE has stored the
  // object.
  if (self == nullptr) {
    return DefWindowProcW(window, message, wparam, lparam);
  }
  // This is the last message of a window. Clearing both links keeps the destructor from destroying
  // the window a second time.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->window_ = nullptr;
    return DefWindowProcW(window, message, wparam, lparam);
  }
  return self->handle_message(message, wparam, lparam);
}

LRESULT Win32Window::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_GETMINMAXINFO:
      fill_min_max(*reinterpret_cast<MINMAXINFO*>(lparam));
      return 0;
    case WM_SIZE: {
      // Low word is the width, high word the height: 0x02580320 is 800 by 600.
      const platform::PhysicalSize size{LOWORD(lparam), HIWORD(lparam)};
      if (content_ != nullptr) {
        SetWindowPos(content_, nullptr, 0, 0, static_cast<int>(size.width),
                     static_cast<int>(size.height), SWP_NOZORDER | SWP_NOACTIVATE);
      }
      notify(platform::window_event::Resized{size});
      return 0;
    }
    case WM_MOVE: {
      if (content_ != nullptr) {
        SendMessageW(content_, kParentMovedMessage, 0, 0);
      }
      RECT outer{};
      // lparam holds the client area's corner, but Moved reports the outer one, so it is read from
      // the window.
      GetWindowRect(window_, &outer);
      notify(platform::window_event::Moved{{outer.left, outer.top}});
      return 0;
    }
    case WM_SETFOCUS:
      if (content_ != nullptr) {
        SetFocus(content_);
      }
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_INACTIVE) {
        notify(platform::window_event::Blurred{});
      } else {
        notify(platform::window_event::Focused{});
      }
      // The default handling of WM_ACTIVATE gives the window the keyboard focus, and WM_SETFOCUS
      // then passes it on to the content.
      break;
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      // Taking the suggested rectangle first means that inner_size() below reads the client size
      // at the new scale. A high word of 144 reports 1.5.
      SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      notify(platform::window_event::ScaleChanged{HIWORD(wparam) / kDefaultDpi, inner_size()});
      return 0;
    }
    case WM_SETTINGCHANGE:
      // This message is broadcast for many settings and lparam may be null, hence the check before
      // the text is compared. A theme fixed by the configuration ignores the system's.
      if (!fixed_theme_ && lparam != 0 &&
          std::wstring_view(reinterpret_cast<const wchar_t*>(lparam)) == L"ImmersiveColorSet") {
        if (const Theme theme = system_theme(); theme != theme_) {
          apply_theme(theme);
        }
        notify(platform::window_event::ThemeChanged{theme_});
      }
      break;
    case WM_CLOSE: {
      bool allowed = true;
      if (callbacks_.on_close_requested) {
        allowed = loop_.guard(false, [&] { return callbacks_.on_close_requested(); });
      }
      if (allowed) {
        // Sends WM_DESTROY and WM_NCDESTROY before it returns, so window_ is null afterwards. A
        // refused close must also return 0, because the default handling would destroy the window.
        DestroyWindow(window_);
      }
      return 0;
    }
    case WM_DESTROY:
      notify(platform::window_event::Destroyed{});
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

}  // namespace kestrav::win32
