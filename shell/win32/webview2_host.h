#pragma once
// A WebView2 web view filling its window: the engine's controller inside a host child window,
// with the shell's schemes reached through intercepted http addresses.

#include <memory>
#include <string>

#include "shell/platform.h"
#include "shell/web_view_core.h"
#include "shell/win32/com_ptr.h"
#include "shell/win32/drop_target.h"
#include "shell/win32/webview2.h"
#include "shell/win32/win32_event_loop.h"

namespace kestrav::win32 {

class Win32Window;

class WebView2Host : public platform::WebViewCore {
 public:
  // Creates the environment and the controller, waiting for each by running the thread's
  // messages, then applies the settings and registers the handlers. Throws platform::Error.
  WebView2Host(Win32Window& window, const platform::WebViewSetup& setup);
  ~WebView2Host() override;

  void add_initialization_script(std::string script) override;
  void navigate(const std::string& url) override;

 private:
  static LRESULT CALLBACK host_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  // Everything made so far goes; for the destructor and a failed construction alike.
  void release();
  void create_host_window();
  void create_environment(const platform::WebViewSetup& setup);
  void create_controller(bool incognito);
  void apply_settings(const platform::WebViewSettings& settings);
  void register_handlers();
  void on_web_resource_requested(ICoreWebView2WebResourceRequestedEventArgs* args);
  void on_web_message_received(ICoreWebView2WebMessageReceivedEventArgs* args);
  void on_navigation_starting(ICoreWebView2NavigationStartingEventArgs* args);
  void run_script(const std::string& script) override;
  void route_scheme(const std::string& name) override;
  // The engine's objects and the host child go; the window stays.
  void close_web_view();
  std::string page_address() const;

  Win32Window& window_;
  Win32EventLoop& loop_;
  const bool use_https_scheme_;
  HWND host_ = nullptr;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> web_view_;  // null once the page has closed the view
  ComPtr<DropTarget> drop_target_;
};

}  // namespace kestrav::win32
