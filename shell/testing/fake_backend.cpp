#include "shell/testing/fake_backend.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace kestrav::testing {

// ---------------------------------------------------------------------------------------------
// FakeEventLoop

FakeEventLoop::FakeEventLoop() : main_thread_(std::this_thread::get_id()) {}

int FakeEventLoop::run(std::function<void()> on_ready) {
  if (on_ready) {
    post_first(std::move(on_ready));
  }
  bool finished = run_until([this] { return exit_code().has_value(); });
  if (!finished) {
    throw std::runtime_error("fake event loop sat idle without an exit request");
  }
  return *exit_code();
}

void FakeEventLoop::request_exit(int code) {
  {
    std::lock_guard lock(exit_mutex_);
    exit_code_ = code;
  }
  wake();
}

void FakeEventLoop::request_round() {
  // The queue holds its lock here, which the waiter holds while it checks for tasks.
  posted_.notify_all();
}

void FakeEventLoop::wake() {
  { std::lock_guard lock(queue_mutex()); }
  posted_.notify_all();
}

bool FakeEventLoop::on_main_thread() const {
  return std::this_thread::get_id() == main_thread_;
}

void FakeEventLoop::end_after_failure() noexcept {
  wake();
}

void FakeEventLoop::run_pending() {
  while (run_round()) {
  }
  rethrow_failure();
}

bool FakeEventLoop::run_until(const std::function<bool()>& done) {
  for (;;) {
    // The condition is checked between tasks, as a real loop stops after the handler that asked
    // it to.
    bool more = !done() && run_round(done);
    rethrow_failure();
    if (done()) {
      return true;
    }
    if (more) {
      continue;
    }
    std::unique_lock lock(queue_mutex());
    if (!posted_.wait_for(lock, idle_timeout,
                          [this] { return tasks_waiting_locked() || exit_code().has_value(); })) {
      return false;
    }
  }
}

std::optional<int> FakeEventLoop::exit_code() const {
  std::lock_guard lock(exit_mutex_);
  return exit_code_;
}

// ---------------------------------------------------------------------------------------------
// FakeServices

bool FakeServices::web_view_runtime_present() {
  ++runtime_checks;
  variables_at_runtime_check = environment.size();
  return runtime_present;
}

void FakeServices::show_message_dialog(const platform::MessageDialog& dialog) {
  dialogs_shown.push_back(dialog);
}

// ---------------------------------------------------------------------------------------------
// FakeWebView

FakeWebView::FakeWebView(FakeBackend& backend, platform::WebViewSetup setup)
    : WebViewCore(backend.event_loop), backend_(backend), setup_(std::move(setup)) {}

FakeWebView::~FakeWebView() {
  close();
  for (FakeWindow* window : backend_.windows_) {
    if (window->web_view_ == this) {
      window->web_view_ = nullptr;
    }
  }
}

void FakeWebView::add_initialization_script(std::string script) {
  backend_.journal_.push_back("script " + setup_.label);
  scripts_.push_back(std::move(script));
}

void FakeWebView::route_scheme(const std::string& name) {
  backend_.journal_.push_back("scheme " + setup_.label + " " + name);
}

std::optional<bool> FakeWebView::ask_navigation(const std::string& url) {
  if (!has_navigation_handler()) {
    return std::nullopt;
  }
  return allow_navigation(url);
}

void FakeWebView::navigate(const std::string& target) {
  backend_.journal_.push_back("navigate " + setup_.label + " " + target);
  navigations_.push_back(target);
  url = target;
}

void FakeWebView::run_script(const std::string& script) {
  std::lock_guard lock(evaluated_mutex_);
  evaluated_.push_back(script);
}

namespace {

// Keeps the answer for the test that waits for it.
class RecordingSink : public platform::ResponseSink {
 public:
  explicit RecordingSink(std::shared_ptr<std::optional<http::Response>> answer)
      : answer_(std::move(answer)) {}
  void send(http::Response response) override { *answer_ = std::move(response); }

 private:
  std::shared_ptr<std::optional<http::Response>> answer_;
};

}  // namespace

std::optional<http::Response> FakeWebView::send_request(const std::string& scheme,
                                                        http::Request request) {
  if (std::ranges::find(scheme_names(), scheme) == scheme_names().end()) {
    throw std::logic_error("no handler for scheme " + scheme);
  }
  auto answer = std::make_shared<std::optional<http::Response>>();
  handle_scheme_request(scheme, std::move(request), std::make_unique<RecordingSink>(answer));
  backend_.event_loop.run_until([&] { return answer->has_value(); });
  return std::move(*answer);
}

void FakeWebView::post_host_message(std::string message) {
  post_host_message(std::move(message), url);
}

void FakeWebView::post_host_message(std::string message, std::string sender_url) {
  deliver_host_message(bridge::HostMessage{share_text(std::move(message))}, std::move(sender_url));
}

void FakeWebView::load_page(std::optional<std::string> page_url) {
  if (page_url) {
    url = *page_url;
  }
  report_page_load(platform::PageLoadStage::started, url);
  document_committed();
  report_page_load(platform::PageLoadStage::committed, url);
  report_page_load(platform::PageLoadStage::finished, url);
}

std::vector<std::string> FakeWebView::evaluated_scripts() const {
  std::lock_guard lock(evaluated_mutex_);
  return evaluated_;
}

bool FakeWebView::wait_for_scripts(std::size_t count) {
  return backend_.event_loop.run_until([&] { return evaluated_scripts().size() >= count; });
}

// ---------------------------------------------------------------------------------------------
// FakeWindow

FakeWindow::FakeWindow(FakeBackend& backend, const WindowConfig& config,
                       std::optional<platform::RgbaImage> icon, FakeWindow* parent,
                       platform::WindowCallbacks callbacks)
    : backend_(backend),
      config_(config),
      icon_(icon),
      parent_(parent),
      callbacks_(std::move(callbacks)) {}

FakeWindow::~FakeWindow() {
  std::erase(backend_.windows_, this);
  for (FakeWindow* window : backend_.windows_) {
    if (window->parent_ == this) {
      window->parent_ = nullptr;
    }
  }
}

std::unique_ptr<platform::WebView> FakeWindow::create_web_view(
    const platform::WebViewSetup& setup) {
  if (auto failure = std::exchange(backend_.fail_next_web_view, std::nullopt)) {
    throw platform::Error(*failure);
  }
  backend_.journal_.push_back("web view " + setup.label);
  auto web_view = std::make_unique<FakeWebView>(backend_, setup);
  web_view_ = web_view.get();
  return web_view;
}

void FakeWindow::raise(const platform::WindowEvent& event) {
  if (std::holds_alternative<platform::window_event::Destroyed>(event)) {
    destroyed_ = true;
  }
  if (callbacks_.on_event) {
    callbacks_.on_event(event);
  }
}

bool FakeWindow::request_close() {
  if (destroyed_) {
    return false;
  }
  if (callbacks_.on_close_requested && !callbacks_.on_close_requested()) {
    return false;
  }
  raise(platform::window_event::Destroyed{});
  return true;
}

// ---------------------------------------------------------------------------------------------
// FakeBackend

std::unique_ptr<platform::Window> FakeBackend::create_window(
    const WindowConfig& config, std::optional<platform::RgbaImage> icon, platform::Window* parent,
    platform::WindowCallbacks callbacks) {
  if (auto failure = std::exchange(fail_next_window, std::nullopt)) {
    throw platform::Error(*failure);
  }
  journal_.push_back("window " + config.label);
  auto window = std::make_unique<FakeWindow>(*this, config, icon, static_cast<FakeWindow*>(parent),
                                             std::move(callbacks));
  windows_.push_back(window.get());
  return window;
}

FakeWindow* FakeBackend::window(const std::string& label) const {
  auto found =
      std::ranges::find_if(windows_, [&](FakeWindow* w) { return w->config().label == label; });
  return found == windows_.end() ? nullptr : *found;
}

FakeWebView* FakeBackend::web_view(const std::string& label) const {
  for (FakeWindow* window : windows_) {
    if (window->web_view() && window->web_view()->setup().label == label) {
      return window->web_view();
    }
  }
  return nullptr;
}

}  // namespace kestrav::testing
