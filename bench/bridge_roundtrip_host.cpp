// Round trips of the page bridge in the real engine, timed natively: the page makes its calls one
// after the other, so the time between two arrivals of the same kind in a row at the native side
// is one whole round trip (page call, native answer, settled promise, next call). Page clocks are
// too coarse for this (WebKitGTK rounds performance.now() to 1 ms).
//
// The host runs the shell's own application on the GTK backend, wrapped so that it can note when
// each IPC-scheme request and host message arrives, and so that requests to "/__floor" get a
// fixed answer without the transport: the floor of a bare fetch POST to the same scheme
// ("/__floor"), of one with the request form's headers ("/__floor_headers"), and of one that is
// also answered like a refusal ("/__floor_answer"). The page
// (its address is the only argument) ends the run by posting the host message "done"; the host
// then prints median and 99th percentile per kind.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "context/context.h"
#include "shell/application.h"

namespace {

using namespace kestrav;
using Clock = std::chrono::steady_clock;

// Arrivals in order; everything here runs on the main thread.
struct Arrivals {
  struct Arrival {
    std::string kind;
    Clock::time_point time;
  };
  std::vector<Arrival> sequence;
  // Time spent in the shell's own handler for each request that reached it.
  std::vector<double> native_us;
  void note(std::string kind) { sequence.push_back({std::move(kind), Clock::now()}); }

  // The gaps between two arrivals of a kind that follow each other directly, per kind.
  std::map<std::string, std::vector<double>> round_trips_us() const {
    std::map<std::string, std::vector<double>> by_kind;
    for (std::size_t i = 1; i < sequence.size(); ++i) {
      if (sequence[i].kind == sequence[i - 1].kind) {
        by_kind[sequence[i].kind].push_back(
            std::chrono::duration<double, std::micro>(sequence[i].time - sequence[i - 1].time)
                .count());
      }
    }
    return by_kind;
  }
};

class TimedWebView : public platform::WebView {
 public:
  TimedWebView(std::unique_ptr<platform::WebView> inner, Arrivals& arrivals,
               platform::EventLoop& loop)
      : inner_(std::move(inner)), arrivals_(arrivals), loop_(loop) {}

  void add_initialization_script(std::string script) override {
    inner_->add_initialization_script(std::move(script));
  }
  bool register_scheme(const std::string& name, platform::SchemeHandler handler) override {
    if (name != "ipc") {
      return inner_->register_scheme(name, std::move(handler));
    }
    return inner_->register_scheme(
        name, [this, handler = std::move(handler)](http::Request request, http::Respond respond) {
          const std::string path = request.uri.substr(request.uri.find("localhost") + 9);
          arrivals_.note("request form " + path);
          if (path.starts_with("/__floor_answer")) {
            // A refusal's answer as the shell sends it, without the shell's work to make it.
            http::Response fixed;
            fixed.headers.append("Kestrav-Response", "error");
            fixed.headers.append("Content-Type", "application/json");
            fixed.headers.append("Access-Control-Allow-Origin", "*");
            fixed.headers.append("Access-Control-Expose-Headers", "Kestrav-Response");
            fixed.body = "\"Command plugin:window|title not allowed by ACL\"";
            respond(std::move(fixed));
            return;
          }
          if (path.starts_with("/__floor")) {
            http::Response fixed;
            fixed.headers.append("Content-Type", "application/json");
            fixed.headers.append("Access-Control-Allow-Origin", "*");
            fixed.body = "null";
            respond(std::move(fixed));
            return;
          }
          const auto start = Clock::now();
          handler(std::move(request), std::move(respond));
          arrivals_.native_us.push_back(
              std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        });
  }
  void set_host_message_handler(platform::HostMessageHandler handler) override {
    inner_->set_host_message_handler(
        [this, handler = std::move(handler)](bridge::HostMessage message, std::string sender) {
          if (*message.text == "done") {
            loop_.request_exit(0);
            return;
          }
          arrivals_.note("message form");
          handler(std::move(message), std::move(sender));
        });
  }
  void set_host_message_room(platform::HostMessageRoom room) override {
    inner_->set_host_message_room(std::move(room));
  }
  void set_page_load_handler(platform::PageLoadHandler handler) override {
    inner_->set_page_load_handler(std::move(handler));
  }
  void set_navigation_handler(platform::NavigationHandler handler) override {
    inner_->set_navigation_handler(std::move(handler));
  }
  void navigate(const std::string& url) override { inner_->navigate(url); }
  void evaluate_script(std::string script) override { inner_->evaluate_script(std::move(script)); }
  std::uint64_t document_generation() const override { return inner_->document_generation(); }
  void evaluate_script_in(std::uint64_t generation, std::string script) override {
    inner_->evaluate_script_in(generation, std::move(script));
  }

 private:
  std::unique_ptr<platform::WebView> inner_;
  Arrivals& arrivals_;
  platform::EventLoop& loop_;
};

class TimedWindow : public platform::Window {
 public:
  TimedWindow(std::unique_ptr<platform::Window> inner, Arrivals& arrivals,
              platform::EventLoop& loop)
      : inner_(std::move(inner)), arrivals_(arrivals), loop_(loop) {}

  std::unique_ptr<platform::WebView> create_web_view(const platform::WebViewSetup& setup) override {
    return std::make_unique<TimedWebView>(inner_->create_web_view(setup), arrivals_, loop_);
  }
  Theme theme() const override { return inner_->theme(); }
  platform::Window* inner() const { return inner_.get(); }

 private:
  std::unique_ptr<platform::Window> inner_;
  Arrivals& arrivals_;
  platform::EventLoop& loop_;
};

class TimedBackend : public platform::Backend {
 public:
  TimedBackend(std::unique_ptr<platform::Backend> inner, Arrivals& arrivals)
      : inner_(std::move(inner)), arrivals_(arrivals) {}

  const platform::PlatformTraits& traits() const override { return inner_->traits(); }
  platform::EventLoop& loop() override { return inner_->loop(); }
  platform::Services& services() override { return inner_->services(); }
  std::unique_ptr<platform::Window> create_window(const WindowConfig& config,
                                                  std::optional<platform::RgbaImage> icon,
                                                  platform::Window* parent,
                                                  platform::WindowCallbacks callbacks) override {
    platform::Window* inner_parent =
        parent != nullptr ? static_cast<TimedWindow*>(parent)->inner() : nullptr;
    return std::make_unique<TimedWindow>(
        inner_->create_window(config, icon, inner_parent, std::move(callbacks)), arrivals_,
        inner_->loop());
  }

 private:
  std::unique_ptr<platform::Backend> inner_;
  Arrivals& arrivals_;
};

// Warm-up round trips of every kind that are left out of the figures.
constexpr std::size_t kWarmUp = 20;

void print_figures(const std::string& kind, std::vector<double> round_trips) {
  if (round_trips.size() <= kWarmUp) {
    return;
  }
  round_trips.erase(round_trips.begin(), round_trips.begin() + kWarmUp);
  std::sort(round_trips.begin(), round_trips.end());
  const double median = round_trips[round_trips.size() / 2];
  const double p99 = round_trips[round_trips.size() * 99 / 100];
  std::printf("%-45s calls %5zu  median %8.1f us  p99 %8.1f us\n", kind.c_str(), round_trips.size(),
              median, p99);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PAGE_URL\n", argv[0]);
    return 2;
  }
  CompiledTexts texts = this_build_texts();
  texts.hosted_url = argv[1];
  Context context = build_context({}, texts);
  for (const char* command : {"listen", "emit"}) {
    context.permissions.access_table.allowed_commands[std::string("plugin:event|") + command] = {
        AccessEntry{.context = RemoteContext{"http://127.0.0.1:*"},
                    .window_patterns = {"main"},
                    .webview_patterns = {"main"},
                    .scope = std::nullopt}};
  }
  Arrivals arrivals;
  int code = 0;
  {
    Application application(
        std::make_unique<TimedBackend>(platform::create_native_backend(), arrivals), AppBuilder{},
        std::move(context));
    code = application.run();
  }
  for (auto& [kind, round_trips] : arrivals.round_trips_us()) {
    print_figures(kind, std::move(round_trips));
  }
  if (!arrivals.native_us.empty()) {
    std::sort(arrivals.native_us.begin(), arrivals.native_us.end());
    std::printf("native handling of a request-form request: median %.1f us\n",
                arrivals.native_us[arrivals.native_us.size() / 2]);
  }
  return code;
}
