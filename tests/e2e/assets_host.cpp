// The asset scheme on the GTK backend: a window whose web view answers "kestrav" from this build's
// asset set under this build's security settings, and first shows the address given as the only
// argument. "kestrav://localhost/tampered" gets the same answer with the page's inline script
// changed, so that only the served policy decides whether it runs, and a refresh to
// "kestrav://localhost/quiet" after it. Every page load prints
// "started <url>" or "finished <url>" on a line of its own. Closing the window ends the program
// with status 0.

#include <cstdio>
#include <string>

#include "assets/asset_scheme.h"
#include "assets/compiled_assets.h"
#include "assets/window_origin.h"
#include "context/context.h"
#include "shell/asset_settings.h"
#include "shell/platform.h"

namespace {

using namespace kestrav;

// Any change to the script text takes it away from its hash. A refresh to "/quiet", which no
// policy stops, then tells the test that the page was loaded through: a script that ran would have
// left first.
void tamper(http::Response& response) {
  std::size_t end = response.body.find("';</script>");
  if (end != std::string::npos) {
    response.body.insert(end, "/tampered");
  }
  std::size_t head = response.body.find("</head>");
  if (head != std::string::npos) {
    response.body.insert(head, "<meta http-equiv=\"refresh\" content=\"0; url=/quiet\">\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s START_URL\n", argv[0]);
    return 2;
  }
  const std::string start = argv[1];
  const Url start_url = Url::parse(start).value();
  const Context context = build_context(assets::compiled_assets());
  const SecurityConfig& security = context.config->app.security;

  std::unique_ptr<platform::Backend> backend = platform::create_native_backend();
  platform::EventLoop& loop = backend->loop();
  std::unique_ptr<platform::Window> window;
  std::unique_ptr<platform::WebView> web_view;
  std::optional<assets::AssetSchemeHandler> handler;

  int code = loop.run([&] {
    WindowConfig config = main_window_config(start_url);
    platform::WindowCallbacks callbacks;
    callbacks.on_event = [&](const platform::WindowEvent& event) {
      if (std::holds_alternative<platform::window_event::Destroyed>(event)) {
        loop.request_exit(0);
      }
    };
    window = backend->create_window(config, std::nullopt, nullptr, std::move(callbacks));
    platform::WebViewSetup setup;
    setup.label = "main";
    setup.incognito = true;
    web_view = window->create_web_view(setup);
    handler.emplace(context.assets, asset_csp_settings(security), asset_security_headers(security),
                    assets::window_origin(start_url, config.use_https_scheme));
    web_view->register_scheme(std::string(assets::kAssetScheme),
                              [&](http::Request request, http::Respond respond) {
                                http::Response response = handler->handle(request);
                                if (assets::asset_request_path(request.uri) == "/tampered") {
                                  tamper(response);
                                }
                                respond(std::move(response));
                              });
    web_view->set_page_load_handler([](platform::PageLoadStage stage, const std::string& url) {
      std::printf("%s %s\n", stage == platform::PageLoadStage::started ? "started" : "finished",
                  url.c_str());
      std::fflush(stdout);
    });
    web_view->navigate(start);
  });
  web_view.reset();
  window.reset();
  return code;
}
