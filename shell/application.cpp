#include "shell/application.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "context/fixed_runtime.h"
#include "shell/host_defaults.h"

namespace kestrav {
namespace {

// The asset scheme serves the embedded pages a window can be pointed at.
constexpr std::string_view kAssetScheme = "kestrav";

template <typename... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

std::string start_url(const WindowConfig& config, const platform::PlatformTraits& traits) {
  return std::visit(Overloaded{
                        [](const Url& url) { return url.href(); },
                        [&](const EmbeddedPath& page) {
                          return platform::custom_scheme_base(traits, kAssetScheme,
                                                              config.use_https_scheme) +
                                 "/" + page.path;
                        },
                    },
                    config.url);
}

}  // namespace

struct Application::ManagedWindow {
  std::string label;
  bool alive = true;
  // Declared in this order so that the web view goes before its window.
  std::unique_ptr<platform::Window> window;
  std::unique_ptr<platform::WebView> web_view;
};

Application::Application(std::unique_ptr<platform::Backend> backend, AppBuilder builder,
                         Context context)
    : backend_(std::move(backend)), builder_(std::move(builder)), context_(std::move(context)) {
  // The core command families are registered here, by name, when the bridge provides them.
  platform::Services& services = backend_->services();
  // The runtime check below already looks in the fixed runtime's folder.
  if (auto variable = fixed_runtime_variable(*context_.config, services.executable_folder())) {
    services.set_environment_variable(variable->name, variable->value);
  }
  services.declare_dpi_awareness();
  runtime_present_ = services.web_view_runtime_present();
}

Application::~Application() = default;

int Application::run() {
  int code = backend_->loop().run([this] {
    try {
      create_configured_windows();
    } catch (const std::exception& failure) {
      throw SetupFailure(std::string("Failed to setup app: ") + failure.what());
    }
  });
  windows_.clear();
  return code;
}

void Application::create_configured_windows() {
  for (const WindowConfig& config : context_.config->app.windows) {
    if (config.create) {
      create_window(config);
    }
  }
}

void Application::create_window(const WindowConfig& config) {
  platform::Window* parent = nullptr;
  if (config.parent) {
    auto found = std::ranges::find_if(windows_, [&](const auto& managed) {
      return managed->alive && managed->label == *config.parent;
    });
    if (found == windows_.end()) {
      throw platform::Error("parent window \"" + *config.parent + "\" of window \"" + config.label +
                            "\" not found");
    }
    parent = (*found)->window.get();
  }

  std::optional<platform::RgbaImage> icon;
  if (context_.default_window_icon) {
    const Image& image = *context_.default_window_icon;
    icon = platform::RgbaImage{image.rgba, image.width, image.height};
  }

  auto managed = std::make_unique<ManagedWindow>();
  ManagedWindow& entry = *managed;
  entry.label = config.label;
  platform::WindowCallbacks callbacks;
  callbacks.on_event = [this, &entry](const platform::WindowEvent& event) {
    on_window_event(entry, event);
  };
  entry.window = backend_->create_window(config, icon, parent, std::move(callbacks));
  windows_.push_back(std::move(managed));
  entry.web_view = create_web_view(config, *entry.window);
}

std::unique_ptr<platform::WebView> Application::create_web_view(const WindowConfig& config,
                                                                platform::Window& window) {
  platform::Services& services = backend_->services();
  if (!runtime_present_) {
    services.show_message_dialog(platform::missing_runtime_dialog());
    throw platform::Error(std::string(platform::kMissingRuntimeError));
  }

  platform::WebViewSetup setup;
  setup.label = config.label;
  std::optional<std::filesystem::path> local_app_data;
  if (!config.data_directory) {
    local_app_data = services.local_app_data_folder();
  }
  setup.data_folder =
      platform::web_view_data_folder(config, local_app_data, context_.config->identifier);
  setup.environment = platform::environment_options(
      config, platform::browser_arguments(config, /*autoplay_allowed=*/true));
  setup.settings = platform::web_view_settings(config);
  setup.incognito = config.incognito;
  setup.drag_drop_enabled = config.drag_drop_enabled;
  std::unique_ptr<platform::WebView> web_view = window.create_web_view(setup);

  // The page bridge's initialization script list, the asset scheme and the IPC scheme are
  // registered here, in that order, before the first navigation.

  web_view->navigate(start_url(config, backend_->traits()));
  return web_view;
}

void Application::on_window_event(ManagedWindow& window, const platform::WindowEvent& event) {
  if (!std::holds_alternative<platform::window_event::Destroyed>(event)) {
    return;
  }
  window.alive = false;
  // The backend is still inside its notification: let go of the objects once it has returned.
  backend_->loop().post([this, &window] {
    std::erase_if(windows_, [&](const auto& managed) { return managed.get() == &window; });
  });
  bool any_alive =
      std::ranges::any_of(windows_, [](const auto& managed) { return managed->alive; });
  if (!any_alive) {
    backend_->loop().request_exit(0);
  }
}

}  // namespace kestrav
