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
    : backend_(backend), setup_(std::move(setup)) {}

FakeWebView::~FakeWebView() {
  *alive_ = false;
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

bool FakeWebView::register_scheme(const std::string& name, platform::SchemeHandler handler) {
  auto taken = std::ranges::find(schemes_, name, &decltype(schemes_)::value_type::first);
  if (taken != schemes_.end()) {
    return false;
  }
  backend_.journal_.push_back("scheme " + setup_.label + " " + name);
  schemes_.emplace_back(name, std::move(handler));
  return true;
}

void FakeWebView::set_host_message_handler(platform::HostMessageHandler handler) {
  host_message_handler_ = std::move(handler);
}

void FakeWebView::set_page_load_handler(platform::PageLoadHandler handler) {
  page_load_handler_ = std::move(handler);
}

void FakeWebView::set_navigation_handler(platform::NavigationHandler handler) {
  navigation_handler_ = std::move(handler);
}

std::optional<bool> FakeWebView::ask_navigation(const std::string& url) {
  if (!navigation_handler_) {
    return std::nullopt;
  }
  return navigation_handler_(url);
}

void FakeWebView::navigate(const std::string& target) {
  backend_.journal_.push_back("navigate " + setup_.label + " " + target);
  navigations_.push_back(target);
  url = target;
}

void FakeWebView::evaluate_script(std::string script) {
  // Carried to the main thread like a real backend does; dropped once the view is gone.
  backend_.event_loop.post([this, alive = alive_, script = std::move(script)]() mutable {
    if (!*alive) {
      return;
    }
    std::lock_guard lock(evaluated_mutex_);
    evaluated_.push_back(std::move(script));
  });
}

void FakeWebView::evaluate_script_in(std::uint64_t documents, std::string script) {
  backend_.event_loop.post([this, alive = alive_, current = documents_, documents,
                            script = std::move(script)]() mutable {
    if (!*alive || current->load() != documents) {
      return;
    }
    std::lock_guard lock(evaluated_mutex_);
    evaluated_.push_back(std::move(script));
  });
}

std::vector<std::string> FakeWebView::scheme_names() const {
  std::vector<std::string> names;
  for (const auto& [name, handler] : schemes_) {
    names.push_back(name);
  }
  return names;
}

namespace {

// The answer to one request: the response once it has reached the main thread, or the news
// that every copy of the responder was dropped without a call.
struct PendingResponse {
  std::mutex mutex;
  bool called = false;
  bool released = false;
  std::optional<http::Response> delivered;
};

class Responder {
 public:
  Responder(std::shared_ptr<PendingResponse> pending, FakeEventLoop& loop)
      : pending_(std::move(pending)), loop_(loop) {}
  ~Responder() {
    {
      std::lock_guard lock(pending_->mutex);
      pending_->released = true;
    }
    loop_.post([] {});  // wakes a waiting test
  }
  void respond(http::Response response) {
    {
      std::lock_guard lock(pending_->mutex);
      if (pending_->called) {
        throw std::logic_error("a request was answered twice");
      }
      pending_->called = true;
    }
    loop_.post([pending = pending_, response = std::move(response)]() mutable {
      std::lock_guard lock(pending->mutex);
      pending->delivered = std::move(response);
    });
  }

 private:
  std::shared_ptr<PendingResponse> pending_;
  FakeEventLoop& loop_;
};

}  // namespace

std::optional<http::Response> FakeWebView::send_request(const std::string& scheme,
                                                        http::Request request) {
  auto found = std::ranges::find(schemes_, scheme, &decltype(schemes_)::value_type::first);
  if (found == schemes_.end()) {
    throw std::logic_error("no handler for scheme " + scheme);
  }
  auto pending = std::make_shared<PendingResponse>();
  {
    auto responder = std::make_shared<Responder>(pending, backend_.event_loop);
    found->second(std::move(request), [responder](http::Response response) {
      responder->respond(std::move(response));
    });
  }
  backend_.event_loop.run_until([&] {
    std::lock_guard lock(pending->mutex);
    return pending->delivered.has_value() || (pending->released && !pending->called);
  });
  std::lock_guard lock(pending->mutex);
  return std::move(pending->delivered);
}

void FakeWebView::post_host_message(std::string message) {
  post_host_message(std::move(message), url);
}

void FakeWebView::post_host_message(std::string message, std::string sender_url) {
  if (host_message_handler_) {
    host_message_handler_(bridge::HostMessage{std::move(message)}, std::move(sender_url));
  }
}

void FakeWebView::load_page(std::optional<std::string> page_url) {
  if (page_url) {
    url = *page_url;
  }
  if (page_load_handler_) {
    page_load_handler_(platform::PageLoadStage::started, url);
  }
  documents_->fetch_add(1);
  if (page_load_handler_) {
    page_load_handler_(platform::PageLoadStage::committed, url);
    page_load_handler_(platform::PageLoadStage::finished, url);
  }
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
