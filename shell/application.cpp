#include "shell/application.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "assets/asset_scheme.h"
#include "assets/window_origin.h"
#include "base/bounded_hop.h"
#include "base/overloaded.h"
#include "bridge/core_families.h"
#include "bridge/events/event_commands.h"
#include "bridge/events/event_family_script.h"
#include "bridge/events/window_events.h"
#include "bridge/input_limits.h"
#include "bridge/scripts/init_scripts.h"
#include "context/fixed_runtime.h"
#include "shell/asset_settings.h"
#include "shell/host_defaults.h"
#include "shell/web_view_handle.h"
#include "shell/window_changes.h"

namespace kestrav {
namespace {

// The page bridge's requests arrive on this scheme.
constexpr std::string_view kIpcScheme = "ipc";
constexpr std::size_t kCommandWorkers = 4;

std::string start_url(const WindowConfig& config, const platform::PlatformTraits& traits) {
  return std::visit(Overloaded{
                        [](const Url& url) { return url.href(); },
                        [&](const EmbeddedPath& page) {
                          return platform::custom_scheme_base(traits, assets::kAssetScheme,
                                                              config.use_https_scheme) +
                                 "/" + page.path;
                        },
                    },
                    config.url);
}

// Command handlers run on the workers, so that a slow one holds up neither the loop nor the
// other requests.
bridge::CommandHandler on_workers(bridge::CommandHandler handler, ThreadPool& workers) {
  return [&workers, handler = std::move(handler)](bridge::Invocation call) {
    auto carried = std::make_shared<bridge::Invocation>(std::move(call));
    workers.submit([handler, carried] { handler(std::move(*carried)); });
  };
}

bridge::CommandFamily on_workers(bridge::CommandFamily family, ThreadPool& workers) {
  family.handler = on_workers(std::move(family.handler), workers);
  return family;
}

std::string pattern_name(const Pattern& pattern) {
  return std::holds_alternative<IsolationPattern>(pattern) ? "isolation" : "brownfield";
}

}  // namespace

struct Application::ManagedWindow {
  std::string label;
  bool alive = true;
  WindowChanges changes;
  // Declared in this order so that the web view goes before its window.
  std::unique_ptr<platform::Window> window;
  std::unique_ptr<platform::WebView> web_view;
  std::shared_ptr<WebViewHandle> handle;

  ~ManagedWindow() {
    if (handle) {
      handle->detach();
    }
  }
};

Application::Application(std::unique_ptr<platform::Backend> backend, AppBuilder builder,
                         Context context)
    : backend_(std::move(backend)),
      builder_(std::move(builder)),
      context_(std::move(context)),
      // A task that fails on a worker fails the loop, as one on the main thread would.
      text_parser_(std::in_place, "text parser",
                   BoundedWorker::Limits{.per_owner = bridge::kMaxWaitingTextsPerWebView,
                                         .total = bridge::kMaxWaitingTexts},
                   [this](std::exception_ptr failure) { fail_loop(failure); }),
      command_workers_(std::in_place, "command worker", kCommandWorkers,
                       [this](std::exception_ptr failure) { fail_loop(failure); }) {
  const platform::PlatformTraits& traits = backend_->traits();
  transport_ = std::make_unique<bridge::Transport>(bridge::TransportConfig{
      .invoke_key = builder_.invoke_key(),
      .access_table = std::move(context_.permissions.access_table),
      .origin_rules =
          {
              .asset_address = platform::custom_scheme_base(traits, assets::kAssetScheme, false),
              .https_asset_address =
                  platform::custom_scheme_base(traits, assets::kAssetScheme, true),
              .app_schemes = {},
          },
      .find_webview = [this](std::string_view label) { return find_web_view(label); },
      .app_commands = builder_.command_handler()
                          ? on_workers(builder_.command_handler(), *command_workers_)
                          : nullptr,
      // A text's bytes count until its request has been handled on the main thread, so a text
      // waiting there is bounded too.
      .parse_in_background = bounded_hop(
          *text_parser_,
          [this](std::function<void()> task) { backend_->loop().post(std::move(task)); }),
      .post_to_main =
          [this](std::function<void()> task) { backend_->loop().post(std::move(task)); },
      .background_room = [this](std::string_view owner,
                                std::size_t bytes) { return text_parser_->has_room(owner, bytes); },
  });
  for (bridge::CommandFamily& family : bridge::core_families(context_.permissions.manifests)) {
    transport_->register_family(on_workers(std::move(family), *command_workers_));
  }
  events_ = std::make_shared<bridge::EventChannel>();
  // Takes the place of the core list's event family, which only knows the command names.
  transport_->register_family(on_workers(bridge::event_family(events_), *command_workers_));
  family_scripts_ = {bridge::path_constants_script(traits), bridge::event_family_script(),
                     bridge::drag_region_script()};

  platform::Services& services = backend_->services();
  // The runtime check below already looks in the fixed runtime's folder.
  if (auto variable = fixed_runtime_variable(*context_.config, services.executable_folder(),
                                             traits.path_separator)) {
    services.set_environment_variable(variable->name, variable->value);
  }
  services.declare_dpi_awareness();
  runtime_present_ = services.web_view_runtime_present();
}

Application::~Application() {
  windows_.clear();
  // Whatever still posts to the loop goes before the loop's queue is emptied: the text parser
  // without working through its backlog, the command workers once their tasks are done.
  text_parser_.reset();
  command_workers_.reset();
  backend_->loop().close();
}

void Application::fail_loop(std::exception_ptr failure) {
  backend_->loop().post([failure] { std::rethrow_exception(failure); });
}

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
  callbacks.on_close_requested = [this, &entry] { return on_close_requested(entry); };
  entry.window = backend_->create_window(config, icon, parent, std::move(callbacks));
  entry.changes.start_with_theme(entry.window->theme());
  windows_.push_back(std::move(managed));
  entry.web_view = create_web_view(config, *entry.window);
  // The window and its web view share their label.
  entry.handle = std::make_shared<WebViewHandle>(config.label, config.label, *entry.web_view);
  {
    std::lock_guard lock(web_views_mutex_);
    web_views_.push_back(entry.handle);
  }
  bridge::emit_window_created(*events_, config.label);
  bridge::emit_webview_created(*events_, config.label);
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
  std::optional<std::string> local_app_data;
  if (!config.data_directory) {
    local_app_data = services.local_app_data_folder();
  }
  setup.data_folder = platform::web_view_data_folder(
      config, local_app_data, context_.config->identifier, backend_->traits().path_separator);
  setup.environment = platform::environment_options(
      config, platform::browser_arguments(config, /*autoplay_allowed=*/true));
  setup.settings = platform::web_view_settings(config);
  setup.incognito = config.incognito;
  setup.drag_drop_enabled = config.drag_drop_enabled;
  setup.use_https_scheme = config.use_https_scheme;
  setup.product_name = context_.package_info.name;
  std::unique_ptr<platform::WebView> web_view = window.create_web_view(setup);

  const SecurityConfig& security = context_.config->app.security;
  const bridge::PageBridgeSettings bridge_settings{
      .platform = backend_->traits(),
      .freeze_prototype = security.freeze_prototype,
      .pattern = pattern_name(security.pattern),
  };
  for (std::string& script :
       bridge::initialization_scripts(builder_.invoke_script(), family_scripts_, bridge_settings,
                                      {config.label, config.label, config.use_https_scheme})) {
    web_view->add_initialization_script(std::move(script));
  }
  const std::string start = start_url(config, backend_->traits());
  register_bridge(*web_view, config, start);
  web_view->navigate(start);
  return web_view;
}

void Application::register_bridge(platform::WebView& web_view, const WindowConfig& config,
                                  const std::string& start) {
  auto start_address = Url::parse(start);
  if (!start_address) {
    throw platform::Error("the address " + start + " of window \"" + config.label +
                          "\" does not parse: " + start_address.error());
  }
  const SecurityConfig& security = context_.config->app.security;
  auto assets = std::make_shared<const assets::AssetSchemeHandler>(
      context_.assets, asset_csp_settings(security), asset_security_headers(security),
      assets::window_origin(*start_address, config.use_https_scheme));
  web_view.register_scheme(
      std::string(assets::kAssetScheme),
      [assets](http::Request request, http::Respond respond) { respond(assets->handle(request)); });

  web_view.register_scheme(
      std::string(kIpcScheme),
      [this, label = config.label](http::Request request, http::Respond respond) {
        transport_->handle_ipc_request(std::move(request), label, std::move(respond));
      });
  // The window has no navigation hook of its own; every family is asked.
  web_view.set_navigation_handler(
      [this](const std::string& url) { return transport_->navigation_allowed(url); });
  web_view.set_host_message_handler(
      [this, label = config.label](bridge::HostMessage message, std::string sender) {
        transport_->handle_host_message(std::move(message), label, sender);
      });
  web_view.set_host_message_room([this, label = config.label](std::size_t bytes) {
    return transport_->room_for_host_message(label, bytes);
  });
  // A new document has none of the old one's listeners, and its data was meant for another page.
  web_view.set_page_load_handler(
      [this, label = config.label](platform::PageLoadStage stage, const std::string&) {
        if (stage == platform::PageLoadStage::committed) {
          forget_page_state(label);
        }
      });
}

std::shared_ptr<bridge::WebViewRef> Application::find_web_view(std::string_view label) const {
  std::lock_guard lock(web_views_mutex_);
  for (const auto& web_view : web_views_) {
    if (web_view->label() == label) {
      return web_view;
    }
  }
  return nullptr;
}

void Application::on_window_event(ManagedWindow& window, const platform::WindowEvent& event) {
  // Built-in events that cannot be made (a dropped path that is not UTF-8) are not emitted.
  if (window.changes.is_change(event)) {
    bridge::emit_window_event(*events_, window.label, event);
  }
  if (!std::holds_alternative<platform::window_event::Destroyed>(event)) {
    return;
  }
  window.alive = false;
  {
    std::lock_guard lock(web_views_mutex_);
    std::erase(web_views_, window.handle);
  }
  forget_page_state(window.label);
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

void Application::forget_page_state(const std::string& webview_label) {
  events_->forget_webview(webview_label);
  transport_->data_queue()->forget(webview_label);
  text_parser_->drop(webview_label);
}

bool Application::on_close_requested(ManagedWindow& window) {
  return !bridge::emit_close_requested(*events_, window.label).prevent_close;
}

}  // namespace kestrav
