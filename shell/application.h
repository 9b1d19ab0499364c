#pragma once
// The application that run builds: the backend's runtime, the configuration, and the windows and
// web views made from it.

#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/bounded_worker.h"
#include "base/thread_pool.h"
#include "bridge/events/event_channel.h"
#include "bridge/transport.h"
#include "context/context.h"
#include "shell/app_builder.h"
#include "shell/platform.h"

namespace kestrav {

// Creating the configured windows failed; what() is the whole message.
class SetupFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Application {
 public:
  // Builds the application on the main thread: registers the command families with the invoke
  // transport, applies the fixed-runtime location, declares DPI awareness and checks once whether
  // a web-view runtime is present.
  Application(std::unique_ptr<platform::Backend> backend, AppBuilder builder, Context context);
  ~Application();

  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Runs the event loop on the calling thread; when it is ready the configured windows are made,
  // and a failure there ends the loop with SetupFailure. Returns the loop's exit code (0 once the
  // last window is gone) after tearing the windows down. Any other failure of a loop handler is
  // rethrown.
  int run();

  // Every window of the configuration whose `create` flag is on, in list order, each with its
  // web view. Throws on the first failure.
  void create_configured_windows();

  platform::Backend& backend() { return *backend_; }
  const Context& context() const { return context_; }

 private:
  struct ManagedWindow;

  void create_window(const WindowConfig& config);
  std::unique_ptr<platform::WebView> create_web_view(const WindowConfig& config,
                                                     platform::Window& window);
  void register_bridge(platform::WebView& web_view, const WindowConfig& config,
                       const std::string& start);
  void on_window_event(ManagedWindow& window, const platform::WindowEvent& event);
  // Whether the window may close: a page that listens for its close requests closes it itself.
  bool on_close_requested(ManagedWindow& window);
  // The page listeners and held channel data of a web view whose page is gone.
  void forget_page_state(const std::string& webview_label);
  // Any thread: rethrows `failure` on the main thread, where it ends the loop.
  void fail_loop(std::exception_ptr failure);
  // Any thread: the event channel looks web views up from the command workers.
  std::shared_ptr<bridge::WebViewRef> find_web_view(std::string_view label) const;

  std::unique_ptr<platform::Backend> backend_;
  AppBuilder builder_;
  Context context_;
  bool runtime_present_ = false;
  std::unique_ptr<bridge::Transport> transport_;
  std::shared_ptr<bridge::EventChannel> events_;
  // The path, event and window families' page scripts, made once per run.
  std::vector<std::string> family_scripts_;
  std::vector<std::unique_ptr<ManagedWindow>> windows_;
  // The live web views' handles, changed on the main thread and read from any.
  mutable std::mutex web_views_mutex_;
  std::vector<std::shared_ptr<bridge::WebViewRef>> web_views_;
  // Large JSON texts from pages, one at a time in arrival order; its tasks reach the loop. Gone
  // first at the end, so that nothing waits for a backlog of texts.
  std::optional<BoundedWorker> text_parser_;
  // Its tasks reach web views and the loop.
  std::optional<ThreadPool> command_workers_;
};

}  // namespace kestrav
