#include "shell/win32/webview2_host.h"

#include <memory>
#include <optional>
#include <utility>

#include "base/windows_text.h"
#include "bridge/input_limits.h"
#include "shell/host_defaults.h"
#include "shell/win32/engine_calls.h"
#include "shell/win32/environment_options.h"
#include "shell/win32/web_resource.h"
#include "shell/win32/web_resource_rules.h"
#include "shell/win32/win32_window.h"

namespace kestrav::win32 {
namespace {

constexpr wchar_t kHostWindowClass[] = L"Kestrav WebView Host";
// The page's host-message function in this engine.
constexpr char kPostMessageFunction[] = "window.chrome.webview.postMessage";

// Takes a message the engine allocated. One over the bound in UTF-16 code units is over it in
// UTF-8 bytes too: only its head is converted.
bridge::HostMessage take_message(LPWSTR text) {
  std::string narrowed;
  bool cut = false;
  if (text != nullptr) {
    std::wstring_view units(text);
    if (units.size() > bridge::kMaxJsonText) {
      units = units.substr(0, bridge::kHostMessageHead);
      // A pair of surrogates stays whole or goes.
      if (!units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF) {
        units.remove_suffix(1);
      }
      cut = true;
    }
    narrowed = narrow(units);
  }
  CoTaskMemFree(text);
  return bridge::HostMessage{share_text(std::move(narrowed)), cut};
}

// The locale name of the user's default interface language; neutral names are allowed.
std::wstring user_interface_language() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  const LCID locale = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
  if (LCIDToLocaleName(locale, name, LOCALE_NAME_MAX_LENGTH, LOCALE_ALLOW_NEUTRAL_NAMES) == 0) {
    return {};
  }
  return name;
}

void register_host_class() {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = DefWindowProcW;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = kHostWindowClass;
  if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    throw platform::Error("cannot register the web view's window class: " +
                          os_error_text(GetLastError()));
  }
}

}  // namespace

WebView2Host::WebView2Host(Win32Window& window, const platform::WebViewSetup& setup)
    : WebViewCore(window.loop()),
      window_(window),
      loop_(window.loop()),
      use_https_scheme_(setup.use_https_scheme),
      setup_(setup) {
  // A single-threaded apartment, with OLE for the drop target.
  const HRESULT ole = OleInitialize(nullptr);
  if (FAILED(ole)) {
    throw platform::Error("cannot initialise COM for the web view: " + hresult_text(ole));
  }
  try {
    create_host_window();
    create_environment();
    create_controller();
    apply_settings(setup.settings);
    register_handlers();
    add_initialization_script(platform::host_bridge_script(kPostMessageFunction));
    if (setup.drag_drop_enabled) {
      drop_target_ = ComPtr<DropTarget>::adopt(new DropTarget(
          window_.handle(), [this](const platform::WindowEvent& event) { window_.notify(event); }));
      drop_target_->attach(host_);
    }
  } catch (...) {
    release();
    throw;
  }
}

WebView2Host::~WebView2Host() {
  release();
}

void WebView2Host::release() {
  close_web_view();
  environment_.reset();
}

void WebView2Host::create_host_window() {
  register_host_class();
  HWND parent = window_.handle();
  RECT client{};
  GetClientRect(parent, &client);
  host_ = CreateWindowExW(0, kHostWindowClass, L"", WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0,
                          client.right, client.bottom, parent, nullptr, GetModuleHandleW(nullptr),
                          nullptr);
  if (host_ == nullptr) {
    throw platform::Error("cannot create the web view's window: " + os_error_text(GetLastError()));
  }
  SetWindowLongPtrW(host_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(host_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(host_procedure));
  window_.set_content(host_);
}

void WebView2Host::create_environment() {
  auto completion = std::make_shared<Completion<ICoreWebView2Environment>>();
  auto handler = make_callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                               IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      complete_into(completion));
  start_environment(handler.get());
  environment_ = await(loop_, *completion, "cannot create the WebView2 environment");
  watch_browser_process();
}

void WebView2Host::start_environment(
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  std::wstring language = setup_.environment.language.empty() ? user_interface_language()
                                                              : widen(setup_.environment.language);
  ComPtr<ICoreWebView2EnvironmentOptions> options =
      make_environment_options(setup_.environment, language);
  // An undetermined folder is an empty text: the engine then picks its own location.
  const std::wstring data_folder = setup_.data_folder ? widen(*setup_.data_folder) : L"";
  check(CreateCoreWebView2EnvironmentWithOptions(nullptr, data_folder.c_str(), options.get(),
                                                 handler),
        "cannot create the WebView2 environment");
}

void WebView2Host::create_controller() {
  auto completion = std::make_shared<Completion<ICoreWebView2Controller>>();
  auto handler = make_callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                               IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      complete_into(completion));
  start_controller(handler.get());
  controller_ = await(loop_, *completion, "cannot create the WebView2 controller");
  place_controller();
}

void WebView2Host::start_controller(
    ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  auto environment10 =
      environment_.query<ICoreWebView2Environment10>(IID_ICoreWebView2Environment10);
  if (setup_.incognito && environment10) {
    ComPtr<ICoreWebView2ControllerOptions> options;
    check(environment10->CreateCoreWebView2ControllerOptions(options.put()),
          "cannot create the WebView2 controller");
    check(options->put_IsInPrivateModeEnabled(TRUE), "cannot create the WebView2 controller");
    check(environment10->CreateCoreWebView2ControllerWithOptions(host_, options.get(), handler),
          "cannot create the WebView2 controller");
  } else {
    check(environment_->CreateCoreWebView2Controller(host_, handler),
          "cannot create the WebView2 controller");
  }
}

void WebView2Host::place_controller() {
  RECT bounds{};
  GetClientRect(host_, &bounds);
  check(controller_->put_Bounds(bounds), "cannot size the web view");
  check(controller_->put_IsVisible(TRUE), "cannot show the web view");
  check(controller_->get_CoreWebView2(web_view_.put()), "cannot reach the web view");
}

void WebView2Host::apply_settings(const platform::WebViewSettings& wanted) {
  constexpr char kWhat[] = "cannot apply the web view's settings";
  ComPtr<ICoreWebView2Settings> settings;
  check(web_view_->get_Settings(settings.put()), kWhat);
  check(settings->put_IsScriptEnabled(wanted.script_enabled), kWhat);
  check(settings->put_IsStatusBarEnabled(wanted.status_bar), kWhat);
  check(settings->put_AreDefaultContextMenusEnabled(wanted.default_context_menus), kWhat);
  check(settings->put_AreDevToolsEnabled(wanted.developer_tools), kWhat);
  check(settings->put_IsZoomControlEnabled(wanted.zoom_control), kWhat);
  if (auto settings5 = settings.query<ICoreWebView2Settings5>(IID_ICoreWebView2Settings5)) {
    check(settings5->put_IsPinchZoomEnabled(wanted.pinch_zoom), kWhat);
  }
  if (wanted.user_agent) {
    auto settings2 = settings.query<ICoreWebView2Settings2>(IID_ICoreWebView2Settings2);
    check(settings2 ? settings2->put_UserAgent(widen(*wanted.user_agent).c_str()) : E_NOINTERFACE,
          kWhat);
  }
  // Only ever turned off: the engine's own keys are on by default.
  if (!wanted.browser_accelerator_keys) {
    auto settings3 = settings.query<ICoreWebView2Settings3>(IID_ICoreWebView2Settings3);
    check(settings3 ? settings3->put_AreBrowserAcceleratorKeysEnabled(FALSE) : E_NOINTERFACE,
          kWhat);
  }
  if (auto settings6 = settings.query<ICoreWebView2Settings6>(IID_ICoreWebView2Settings6)) {
    check(settings6->put_IsSwipeNavigationEnabled(wanted.swipe_navigation), kWhat);
  }
  if (auto settings9 = settings.query<ICoreWebView2Settings9>(IID_ICoreWebView2Settings9)) {
    check(settings9->put_IsNonClientRegionSupportEnabled(wanted.non_client_region_support), kWhat);
  }
  if (wanted.background_color) {
    auto controller2 = controller_.query<ICoreWebView2Controller2>(IID_ICoreWebView2Controller2);
    const Color& color = *wanted.background_color;
    check(controller2 ? controller2->put_DefaultBackgroundColor(
                            COREWEBVIEW2_COLOR{color.alpha, color.red, color.green, color.blue})
                      : E_NOINTERFACE,
          kWhat);
  }
}

void WebView2Host::register_handlers() {
  constexpr char kWhat[] = "cannot register the web view's handlers";
  // An event handler that gives the event's arguments to `action` on the host, inside the loop's
  // guard, while the host lives.
  auto on_host = [this](auto action) {
    return [open = open_view(), action](ICoreWebView2*, auto* args) {
      if (auto* host = static_cast<WebView2Host*>(open())) {
        host->loop_.guard([&] { action(*host, args); });
      }
      return S_OK;
    };
  };

  // No new-window handling of the shell's own: the request is handled and nothing opens.
  add_event_handler<IID_ICoreWebView2NewWindowRequestedEventHandler>(
      web_view_.get(), &ICoreWebView2::add_NewWindowRequested,
      [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
        args->put_Handled(TRUE);
        return S_OK;
      },
      kWhat);
  // Always, so that the shell's navigation handler is asked whenever one is set.
  add_event_handler<IID_ICoreWebView2NavigationStartingEventHandler>(
      web_view_.get(), &ICoreWebView2::add_NavigationStarting,
      on_host([](WebView2Host& host, auto* args) { host.on_navigation_starting(args); }), kWhat);
  // window.close() from the page takes the web view away; its window stays.
  add_event_handler<IID_ICoreWebView2WindowCloseRequestedEventHandler>(
      web_view_.get(), &ICoreWebView2::add_WindowCloseRequested,
      on_host([](WebView2Host& host, IUnknown*) { host.close_web_view(); }), kWhat);
  add_event_handler<IID_ICoreWebView2WebResourceRequestedEventHandler>(
      web_view_.get(), &ICoreWebView2::add_WebResourceRequested,
      on_host([](WebView2Host& host, auto* args) { host.on_web_resource_requested(args); }), kWhat);
  add_event_handler<IID_ICoreWebView2WebMessageReceivedEventHandler>(
      web_view_.get(), &ICoreWebView2::add_WebMessageReceived,
      on_host([](WebView2Host& host, auto* args) { host.on_web_message_received(args); }), kWhat);
  // Raised for the top-level document only, once it is committed and before any of its scripts
  // run; never for a same-document navigation.
  add_event_handler<IID_ICoreWebView2ContentLoadingEventHandler>(
      web_view_.get(), &ICoreWebView2::add_ContentLoading,
      on_host([](WebView2Host& host, ICoreWebView2ContentLoadingEventArgs*) {
        host.page_answered();
        host.document_committed();
        host.report_page_load(platform::PageLoadStage::committed, host.page_address());
      }),
      kWhat);
  add_event_handler<IID_ICoreWebView2NavigationCompletedEventHandler>(
      web_view_.get(), &ICoreWebView2::add_NavigationCompleted,
      on_host([](WebView2Host& host, ICoreWebView2NavigationCompletedEventArgs* args) {
        if (UINT64 id = 0; SUCCEEDED(args->get_NavigationId(&id))) {
          host.navigation_ended(id);
        }
        host.report_page_load(platform::PageLoadStage::finished, host.page_address());
      }),
      kWhat);
  add_event_handler<IID_ICoreWebView2ProcessFailedEventHandler>(
      web_view_.get(), &ICoreWebView2::add_ProcessFailed,
      on_host([](WebView2Host& host, auto* args) { host.on_process_failed(args); }), kWhat);
}

void WebView2Host::add_initialization_script(std::string script) {
  // Kept for a web view made anew, which is given them all again in order.
  scripts_.push_back(script);
  if (!web_view_ || recreating_) {
    return;
  }
  // Waited for, so that every script is in place before the first navigation.
  struct Added {
    bool done = false;
    HRESULT result = E_FAIL;
  };
  auto completion = std::make_shared<Added>();
  auto handler =
      make_callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                    IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
          [completion](HRESULT result, LPCWSTR) {
            completion->done = true;
            completion->result = result;
            return S_OK;
          });
  check(web_view_->AddScriptToExecuteOnDocumentCreated(widen(script).c_str(), handler.get()),
        "cannot add an initialization script");
  loop_.pump_until([&] { return completion->done; });
  check(completion->result, "cannot add an initialization script");
}

void WebView2Host::route_scheme(const std::string& name) {
  if (!web_view_) {
    return;
  }
  const std::wstring filter = widen(web_resource_filter(name, use_https_scheme_));
  // Every request source kind (service and shared workers too) where the runtime offers it.
  if (auto web_view22 = web_view_.query<ICoreWebView2_22>(IID_ICoreWebView2_22)) {
    check(web_view22->AddWebResourceRequestedFilterWithRequestSourceKinds(
              filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL,
              COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL),
          "cannot register the scheme");
  } else {
    check(web_view_->AddWebResourceRequestedFilter(filter.c_str(),
                                                   COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL),
          "cannot register the scheme");
  }
}

void WebView2Host::on_navigation_starting(ICoreWebView2NavigationStartingEventArgs* args) {
  LPWSTR uri = nullptr;
  if (FAILED(args->get_Uri(&uri))) {
    CoTaskMemFree(uri);
    return;
  }
  const std::string address = take_text(uri);
  if (!allow_navigation(address)) {
    args->put_Cancel(TRUE);
    return;
  }
  // A script run from now on would run in the document this navigation loads.
  if (UINT64 id = 0; SUCCEEDED(args->get_NavigationId(&id))) {
    navigation_started(id);
  }
  report_page_load(platform::PageLoadStage::started, address);
}

void WebView2Host::navigate(const std::string& url) {
  home_ = url;
  if (web_view_) {
    check(web_view_->Navigate(widen(url).c_str()), "cannot navigate the web view");
  }
}

void WebView2Host::run_script(const std::string& script) {
  if (web_view_) {
    web_view_->ExecuteScript(widen(script).c_str(), nullptr);
  }
}

void WebView2Host::on_web_resource_requested(ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  if (FAILED(args->get_Request(request.put())) || !request) {
    return;
  }
  LPWSTR uri_text = nullptr;
  request->get_Uri(&uri_text);
  const std::string uri = take_text(uri_text);
  const std::optional<std::string> scheme =
      intercepted_scheme(uri, scheme_names(), use_https_scheme_);
  if (!scheme) {
    return;  // not one of ours: the engine goes on with it
  }

  std::unique_ptr<platform::ResponseSink> sink = hold_for_answer(environment_, args);
  if (!sink) {
    return;
  }
  handle_scheme_request(
      *scheme,
      read_web_resource_request(request.get(),
                                rewrite_intercepted_uri(uri, *scheme, use_https_scheme_)),
      std::move(sink));
}

void WebView2Host::on_web_message_received(ICoreWebView2WebMessageReceivedEventArgs* args) {
  page_answered();
  if (!has_host_message_handler()) {
    return;
  }
  LPWSTR text = nullptr;
  if (FAILED(args->TryGetWebMessageAsString(&text))) {
    // Not a string: its JSON text.
    CoTaskMemFree(text);
    text = nullptr;
    args->get_WebMessageAsJson(&text);
  }
  bridge::HostMessage message = take_message(text);
  LPWSTR source = nullptr;
  args->get_Source(&source);
  deliver_host_message(std::move(message), take_text(source));
}

void WebView2Host::close_web_view() {
  // While the engine still has the view: requests waiting for their answers are completed.
  close();
  dialog_.reset();
  if (drop_target_) {
    drop_target_->detach();
    drop_target_.reset();
  }
  web_view_.reset();
  if (controller_) {
    controller_->Close();
    controller_.reset();
  }
  if (host_ != nullptr) {
    if (window_.handle() != nullptr) {
      window_.set_content(nullptr);
    }
    SetWindowLongPtrW(host_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcW));
    DestroyWindow(host_);
    host_ = nullptr;
  }
}

std::string WebView2Host::page_address() const {
  LPWSTR source = nullptr;
  if (!web_view_ || FAILED(web_view_->get_Source(&source))) {
    return {};
  }
  return take_text(source);
}

LRESULT CALLBACK WebView2Host::host_procedure(HWND window, UINT message, WPARAM wparam,
                                              LPARAM lparam) {
  auto* host = reinterpret_cast<WebView2Host*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (host != nullptr && message == WM_DESTROY) {
    // Going with its parent window, which still exists: the engine is closed now, while its
    // windows still have their parent, not once the shell lets go of the host.
    host->host_ = nullptr;
    host->close_web_view();
  }
  if (host != nullptr && host->drop_target_ && message == WM_PARENTNOTIFY &&
      LOWORD(wparam) == WM_CREATE) {
    // The engine makes its windows when it likes and gives them drop targets of its own: the
    // shell's takes over once the engine is done with the new window.
    const auto child = reinterpret_cast<HWND>(lparam);
    host->loop_.post([open = host->open_view(), child] {
      if (auto* alive = static_cast<WebView2Host*>(open());
          alive != nullptr && alive->drop_target_) {
        alive->drop_target_->attach(child);
      }
    });
  }
  if (host != nullptr && host->controller_) {
    if (message == WM_SIZE) {
      RECT bounds{0, 0, LOWORD(lparam), HIWORD(lparam)};
      host->controller_->put_Bounds(bounds);
      return 0;
    }
    if (message == Win32Window::kParentMovedMessage) {
      // The engine places its popups (menus, pickers) and reports positions to accessibility
      // tools from the window's position.
      host->controller_->NotifyParentWindowPositionChanged();
      return 0;
    }
    if (message == WM_SETFOCUS) {
      host->controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
      return 0;
    }
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace kestrav::win32
