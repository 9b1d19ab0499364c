#pragma once
// An in-memory backend for tests: no display, no engine. It records what the shell creates and
// lets a test play the user and the page: raise window notifications, send requests into scheme
// handlers and host messages into a web view, and read the scripts evaluated in it.
//
// The test's thread plays the main thread. Work that a real backend carries to the main thread
// (posted tasks, evaluations, scheme responses) is queued on the fake loop and runs when the test
// pumps it: run(), run_pending() or one of the waiting helpers.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/platform.h"
#include "shell/posted_tasks.h"
#include "shell/web_view_core.h"

namespace kestrav::testing {

using namespace std::chrono_literals;

class FakeEventLoop : public platform::PostedTaskLoop {
 public:
  // How long run() and the waiting helpers wait for a post before giving up: a guard against a
  // hang only, far past any wait of a passing test, so that a slow sanitizer build never fails.
  std::chrono::milliseconds idle_timeout = 60s;

  // The thread that makes the loop plays the main thread.
  FakeEventLoop();

  // Calls on_ready, then runs tasks as they arrive until an exit is requested. Throws
  // std::runtime_error if the loop sits idle for idle_timeout without being asked to exit.
  int run(std::function<void()> on_ready) override;
  void request_exit(int code) override;

  // Runs every task posted so far (and those they post), without waiting for more.
  void run_pending();
  // Pumps tasks until `done` holds; false after idle_timeout without it. A task's failure is
  // rethrown.
  bool run_until(const std::function<bool()>& done);

  std::optional<int> exit_code() const;

 private:
  void request_round() override;
  bool on_main_thread() const override;
  void end_after_failure() noexcept override;
  void wake();

  std::thread::id main_thread_;
  std::condition_variable posted_;  // with the queue's lock
  mutable std::mutex exit_mutex_;
  std::optional<int> exit_code_;
};

class FakeServices : public platform::Services {
 public:
  bool runtime_present = true;
  std::optional<std::string> local_app_data = "/home/user/.local/share";
  std::string executable = "/opt/quorvel";
  // Variables the shell set, in order.
  std::vector<std::pair<std::string, std::string>> environment;

  int dpi_declarations = 0;
  int runtime_checks = 0;
  std::size_t variables_at_runtime_check = 0;  // how many variables were set by then
  std::vector<platform::MessageDialog> dialogs_shown;

  void declare_dpi_awareness() override { ++dpi_declarations; }
  bool web_view_runtime_present() override;
  std::optional<std::string> local_app_data_folder() override { return local_app_data; }
  std::string executable_folder() override { return executable; }
  void set_environment_variable(const std::string& name, const std::string& value) override {
    environment.emplace_back(name, value);
  }
  void show_message_dialog(const platform::MessageDialog& dialog) override;
};

class FakeBackend;

class FakeWebView : public platform::WebViewCore {
 public:
  FakeWebView(FakeBackend& backend, platform::WebViewSetup setup);
  ~FakeWebView() override;

  // platform::WebView
  void add_initialization_script(std::string script) override;
  void navigate(const std::string& url) override;

  const platform::WebViewSetup& setup() const { return setup_; }
  const std::vector<std::string>& initialization_scripts() const { return scripts_; }
  using WebViewCore::scheme_names;
  const std::vector<std::string>& navigations() const { return navigations_; }
  // The current document's address: the last navigation, unless a test set another.
  std::string url;

  // Calls the scheme's handler with the request, then pumps the loop until the response has
  // arrived (the shell's plain 500 when the handler let the request go unanswered). nullopt when
  // it took longer than the loop's idle_timeout. Throws std::logic_error for a scheme that is not
  // registered.
  std::optional<http::Response> send_request(const std::string& scheme, http::Request request);
  // Hands a message to the host-message handler as if the current document had posted it.
  void post_host_message(std::string message);
  void post_host_message(std::string message, std::string sender_url);
  // What the shell's navigation handler says about leaving for `url`; nullopt without one.
  std::optional<bool> ask_navigation(const std::string& url);
  // Navigation `id` starts, as an engine that runs a script issued during a navigation in the
  // document it loads reports it, and ends without replacing the document.
  void start_navigation(std::uint64_t id) { navigation_started(id); }
  void end_navigation(std::uint64_t id) { navigation_ended(id); }
  // Whether the shell wants a posted text of at least `bytes` read (WebViewCore).
  using WebViewCore::host_message_room;
  // Reports a page load of `page_url` (default: the current address): started, committed (a new
  // document), finished.
  void load_page(std::optional<std::string> page_url = std::nullopt);

  // Scripts evaluated so far, in order. Evaluations requested but not yet carried to the main
  // thread are not in it: pump the loop first, or use wait_for_scripts.
  std::vector<std::string> evaluated_scripts() const;
  // Pumps the loop until at least `count` scripts were evaluated; false on timeout.
  bool wait_for_scripts(std::size_t count);

 private:
  void run_script(const std::string& script) override;
  void route_scheme(const std::string& name) override;

  FakeBackend& backend_;
  platform::WebViewSetup setup_;
  std::vector<std::string> scripts_;
  std::vector<std::string> navigations_;
  mutable std::mutex evaluated_mutex_;
  std::vector<std::string> evaluated_;
};

class FakeWindow : public platform::Window {
 public:
  FakeWindow(FakeBackend& backend, const WindowConfig& config,
             std::optional<platform::RgbaImage> icon, FakeWindow* parent,
             platform::WindowCallbacks callbacks);
  ~FakeWindow() override;

  std::unique_ptr<platform::WebView> create_web_view(const platform::WebViewSetup& setup) override;
  Theme theme() const override { return config_.theme.value_or(Theme::light); }

  const WindowConfig& config() const { return config_; }
  const std::optional<platform::RgbaImage>& icon() const { return icon_; }
  FakeWindow* parent() const { return parent_; }
  // The web view made inside this window while it lives, else nullptr.
  FakeWebView* web_view() const { return web_view_; }

  // Delivers a notification as the platform would.
  void raise(const platform::WindowEvent& event);
  // The user asks to close: asks the shell, and when it allows the close the window is destroyed
  // (Destroyed is raised). Returns whether the window closed.
  bool request_close();
  bool destroyed() const { return destroyed_; }

 private:
  friend class FakeWebView;
  FakeBackend& backend_;
  WindowConfig config_;
  std::optional<platform::RgbaImage> icon_;
  FakeWindow* parent_;
  platform::WindowCallbacks callbacks_;
  FakeWebView* web_view_ = nullptr;
  bool destroyed_ = false;
};

class FakeBackend : public platform::Backend {
 public:
  // Linux-like unless a test says otherwise.
  platform::PlatformTraits platform_traits{
      .os_name = "linux", .http_scheme_form = false, .path_separator = "/", .path_delimiter = ":"};
  FakeEventLoop event_loop;
  FakeServices fake_services;

  // Make the next window or web-view creation throw platform::Error with this text.
  std::optional<std::string> fail_next_window;
  std::optional<std::string> fail_next_web_view;

  // platform::Backend
  const platform::PlatformTraits& traits() const override { return platform_traits; }
  platform::EventLoop& loop() override { return event_loop; }
  platform::Services& services() override { return fake_services; }
  std::unique_ptr<platform::Window> create_window(const WindowConfig& config,
                                                  std::optional<platform::RgbaImage> icon,
                                                  platform::Window* parent,
                                                  platform::WindowCallbacks callbacks) override;

  // Windows still alive, in creation order.
  std::vector<FakeWindow*> windows() const { return windows_; }
  FakeWindow* window(const std::string& label) const;
  FakeWebView* web_view(const std::string& label) const;

  // One line per creation step, in order: "window main", "web view main", "script main",
  // "scheme main ipc", "navigate main https://...".
  const std::vector<std::string>& journal() const { return journal_; }

 private:
  friend class FakeWindow;
  friend class FakeWebView;
  std::vector<FakeWindow*> windows_;
  std::vector<std::string> journal_;
};

}  // namespace kestrav::testing
