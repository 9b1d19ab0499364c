#pragma once
// A WebView2 web view filling its window: the engine's controller inside a host child window,
// with the shell's schemes reached through intercepted http addresses.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/platform.h"
#include "shell/recovery.h"
#include "shell/web_view_core.h"
#include "shell/win32/com_ptr.h"
#include "shell/win32/drop_target.h"
#include "shell/win32/recovery_dialog.h"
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
  void create_environment();
  void create_controller();
  // The two creations the engine completes later, and what follows the controller's.
  void start_environment(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
  void start_controller(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler);
  void place_controller();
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

  // Engine faults (webview2_recovery.cpp): each goes through the recovery policy.
  void watch_browser_process();
  void on_process_failed(ICoreWebView2ProcessFailedEventArgs* args);
  void on_browser_process_exited(ICoreWebView2Environment* sender,
                                 ICoreWebView2BrowserProcessExitedEventArgs* args);
  void recover(platform::EngineFault fault);
  void carry_out(const platform::RecoveryDecision& decision);
  void show_dialog(const platform::RecoveryDialog& texts, platform::Recovery reload, bool question);
  void dialog_answered(RecoveryDialogWindow::Answer answer, bool question);
  void reload_document();
  // A new environment and controller in the same host window, set up as the first ones were,
  // then the hosted address; each step waits for the engine without blocking the loop.
  void recreate();
  void environment_recreated(HRESULT result, ICoreWebView2Environment* environment);
  void controller_recreated(HRESULT result, ICoreWebView2Controller* controller);
  void add_scripts_from(std::size_t index);
  void recreation_failed();
  // The page runs scripts again: a question about its hang is moot.
  void page_answered();

  Win32Window& window_;
  Win32EventLoop& loop_;
  const bool use_https_scheme_;
  HWND host_ = nullptr;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> web_view_;  // null once the page has closed the view
  ComPtr<DropTarget> drop_target_;

  // What a new web view is made from, again.
  const platform::WebViewSetup setup_;
  std::vector<std::string> scripts_;  // every initialization script, in order
  std::string home_;                  // the address last navigated to by the shell
  platform::RecoveryPolicy policy_;
  std::unique_ptr<RecoveryDialogWindow> dialog_;
  bool dialog_is_question_ = false;
  platform::Recovery dialog_reload_ = platform::Recovery::reload;
  bool watching_browser_ = false;  // BrowserProcessExited is registered on the environment
  bool browser_lost_ = false;      // until a new environment is asked for
  // Counts the recreations; completions of an earlier one are dropped.
  std::uint64_t recreation_ = 0;
  bool recreating_ = false;
};

}  // namespace kestrav::win32
