// The GTK backend on its own: a window whose web view has an "echo" scheme answered from worker
// threads, and a host-message channel answered by evaluating script in the page. Window
// notifications are printed on standard output, one line each. The first close request is
// refused; the second closes the window and ends the program with status 0.

#include <cstdio>
#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/thread_pool.h"
#include "context/window_config.h"
#include "shell/platform.h"

namespace {

using namespace kestrav;

http::Response echo(const http::Request& request) {
  nlohmann::json headers = nlohmann::json::object();
  for (const http::Header& header : request.headers) {
    headers[header.name] = header.value;
  }
  http::Response response;
  response.status = 201;
  response.headers.append("Content-Type", "application/json");
  response.headers.append("Access-Control-Allow-Origin", "*");
  response.headers.append("Access-Control-Expose-Headers", "X-Echo-Method");
  response.headers.append("X-Echo-Method", request.method);
  response.body = nlohmann::json{
      {"method", request.method},
      {"uri", request.uri},
      {"headers", headers},
      {"body",
       request.body}}.dump();
  return response;
}

void print_event(const platform::WindowEvent& event) {
  namespace we = platform::window_event;
  if (const auto* resized = std::get_if<we::Resized>(&event)) {
    std::printf("resized %u %u\n", resized->size.width, resized->size.height);
  } else if (const auto* moved = std::get_if<we::Moved>(&event)) {
    std::printf("moved %d %d\n", moved->position.x, moved->position.y);
  } else if (std::holds_alternative<we::Focused>(event)) {
    std::printf("focused\n");
  } else if (std::holds_alternative<we::Blurred>(event)) {
    std::printf("blurred\n");
  } else if (std::holds_alternative<we::Destroyed>(event)) {
    std::printf("destroyed\n");
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PAGE_URL\n", argv[0]);
    return 2;
  }
  const std::string page = argv[1];
  std::unique_ptr<platform::Backend> backend = platform::create_native_backend();
  platform::EventLoop& loop = backend->loop();
  std::unique_ptr<platform::Window> window;
  std::unique_ptr<platform::WebView> web_view;
  std::optional<ThreadPool> workers(std::in_place, "backend worker", 2);

  int code = loop.run([&] {
    WindowConfig config = main_window_config(Url::parse(page).value());
    platform::WindowCallbacks callbacks;
    callbacks.on_event = [&](const platform::WindowEvent& event) {
      print_event(event);
      if (std::holds_alternative<platform::window_event::Destroyed>(event)) {
        loop.request_exit(0);
      }
    };
    callbacks.on_close_requested = [refused = false]() mutable {
      std::printf("close requested\n");
      std::fflush(stdout);
      return std::exchange(refused, true);
    };
    window = backend->create_window(config, std::nullopt, nullptr, std::move(callbacks));
    platform::WebViewSetup setup;
    setup.label = "main";
    setup.incognito = true;
    web_view = window->create_web_view(setup);
    web_view->register_scheme("echo", [&](http::Request request, http::Respond respond) {
      // Read here: the engine hands the body out on the main thread.
      request.body = http::take_body(request, std::size_t{1} << 20).value().value_or("<too long>");
      workers->submit(
          [request = std::move(request), respond = std::move(respond)] { respond(echo(request)); });
    });
    // Each message is answered by a burst of evaluations from a worker thread, numbered so that
    // the page can tell whether they kept their order.
    web_view->set_host_message_handler([&](bridge::HostMessage message, std::string sender) {
      workers->submit([&, message = std::string(*message.text), sender = std::move(sender)] {
        for (int i = 0; i < 50; ++i) {
          web_view->evaluate_script("window.onHostReply(..." +
                                    nlohmann::json{message, sender, i}.dump() + ")");
        }
      });
    });
    web_view->navigate(page);
  });
  workers.reset();  // its tasks use the web view
  web_view.reset();
  window.reset();
  return code;
}
