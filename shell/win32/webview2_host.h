#pragma once
// A WebView2 web view filling its window: the engine's controller inside a host child window,
// with the shell's schemes reached through intercepted http addresses.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "shell/platform.h"
#include "shell/win32/com_ptr.h"
#include "shell/win32/drop_target.h"
#include "shell/win32/webview2.h"
#include "shell/win32/win32_event_loop.h"

namespace kestrav::win32 {

class Win32Window;

class WebView2Host : public platform::WebView {
 public:
  // Creates the environment and the controller, waiting for each by running the thread's
  // messages, then applies the settings and registers the handlers. Throws platform::Error.
  WebView2Host(Win32Window& window, const platform::WebViewSetup& setup);
  ~WebView2Host() override;

  void add_initialization_script(std::string script) override;
  bool register_scheme(const std::string& name, platform::SchemeHandler handler) override;
  void set_host_message_handler(platform::HostMessageHandler handler) override;
  void set_page_load_handler(platform::PageLoadHandler handler) override;
  void set_navigation_handler(platform::NavigationHandler handler) override;
  void navigate(const std::string& url) override;
  void evaluate_script(std::string script) override;
  std::uint64_t committed_documents() const override;
  void evaluate_script_in(std::uint64_t documents, std::string script) override;

 private:
  // What outlives this object in work queued on the loop: nullptr once the host is gone.
  struct Liveness {
    WebView2Host* host = nullptr;
    // Top-level documents committed so far; read from any thread.
    std::atomic<std::uint64_t> documents{0};
  };
  // An intercepted request waiting for its handler's answer.
  struct PendingResponse {
    ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args;
    ComPtr<ICoreWebView2Deferral> deferral;
  };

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
  void complete_response(std::uint64_t id, http::Response response);
  // Sets the answer of an intercepted request.
  HRESULT put_response(ICoreWebView2WebResourceRequestedEventArgs* args, http::Response response);
  static HRESULT report_page_load(const Liveness& liveness, platform::PageLoadStage stage);
  // Evaluates `script` from the loop; with `documents`, only while no other document has been
  // committed since.
  void post_script(std::optional<std::uint64_t> documents, std::string script);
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
  std::vector<std::pair<std::string, platform::SchemeHandler>> schemes_;
  std::vector<std::string> scheme_names_;
  platform::HostMessageHandler host_message_handler_;
  platform::PageLoadHandler page_load_handler_;
  platform::NavigationHandler navigation_handler_;
  std::unordered_map<std::uint64_t, PendingResponse> pending_;
  std::uint64_t next_request_id_ = 0;
  std::shared_ptr<Liveness> liveness_ = std::make_shared<Liveness>();
};

}  // namespace kestrav::win32
