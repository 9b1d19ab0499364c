// The stand-in runtime's entry: the WebView2 loader, told by WEBVIEW2_BROWSER_EXECUTABLE_FOLDER
// where a fixed-version runtime lives, loads EBWebView\x64\EmbeddedBrowserWebView.dll below it
// and calls this export to create the environment.

#include <cstdlib>

#include "tests/wine/webview/browser_exit.h"
#include "tests/wine/webview/chromium/browser.h"
#include "tests/wine/webview/chromium/page_engine.h"
#include "tests/wine/webview/controller.h"
#include "tests/wine/webview/dispatcher.h"
#include "tests/wine/webview/process_args.h"
#include "tests/wine/webview/resource_request.h"
#include "tests/wine/webview/runtime_mode.h"
#include "tests/wine/webview/scripted_engine.h"
#include "tests/wine/webview/transcript.h"

namespace standin {
namespace {

std::string apartment() {
  APTTYPE type{};
  APTTYPEQUALIFIER qualifier{};
  if (FAILED(CoGetApartmentType(&type, &qualifier))) {
    return "none";
  }
  switch (type) {
    case APTTYPE_STA:
    case APTTYPE_MAINSTA:
      return "STA";
    case APTTYPE_MTA:
      return "MTA";
    default:
      return "other";
  }
}

template <typename Options, typename Read>
void read_option(ICoreWebView2EnvironmentOptions* options, const IID& iid, nlohmann::json& into,
                 Read read) {
  ComPtr<Options> versioned;
  if (SUCCEEDED(options->QueryInterface(iid, reinterpret_cast<void**>(versioned.put()))) &&
      versioned) {
    read(versioned.get(), into);
  }
}

std::string take(LPWSTR text) {
  std::string result = utf8(text);
  CoTaskMemFree(text);
  return result;
}

// Every value of the options object, read back through its interfaces as the runtime would.
nlohmann::json read_options(ICoreWebView2EnvironmentOptions* options) {
  nlohmann::json values = nlohmann::json::object();
  if (options == nullptr) {
    return values;
  }
  LPWSTR text = nullptr;
  BOOL value = FALSE;
  if (SUCCEEDED(options->get_AdditionalBrowserArguments(&text))) {
    values["AdditionalBrowserArguments"] = take(text);
  }
  if (SUCCEEDED(options->get_Language(&text))) {
    values["Language"] = take(text);
  }
  if (SUCCEEDED(options->get_TargetCompatibleBrowserVersion(&text))) {
    values["TargetCompatibleBrowserVersion"] = take(text);
  }
  if (SUCCEEDED(options->get_AllowSingleSignOnUsingOSPrimaryAccount(&value))) {
    values["AllowSingleSignOnUsingOSPrimaryAccount"] = value != FALSE;
  }
  read_option<ICoreWebView2EnvironmentOptions2>(
      options, IID_ICoreWebView2EnvironmentOptions2, values, [](auto* o, nlohmann::json& v) {
        BOOL b = FALSE;
        if (SUCCEEDED(o->get_ExclusiveUserDataFolderAccess(&b))) {
          v["ExclusiveUserDataFolderAccess"] = b != FALSE;
        }
      });
  read_option<ICoreWebView2EnvironmentOptions3>(
      options, IID_ICoreWebView2EnvironmentOptions3, values, [](auto* o, nlohmann::json& v) {
        BOOL b = FALSE;
        if (SUCCEEDED(o->get_IsCustomCrashReportingEnabled(&b))) {
          v["IsCustomCrashReportingEnabled"] = b != FALSE;
        }
      });
  read_option<ICoreWebView2EnvironmentOptions4>(
      options, IID_ICoreWebView2EnvironmentOptions4, values, [](auto* o, nlohmann::json& v) {
        UINT32 count = 0;
        ICoreWebView2CustomSchemeRegistration** registrations = nullptr;
        if (SUCCEEDED(o->GetCustomSchemeRegistrations(&count, &registrations))) {
          v["CustomSchemeRegistrations"] = count;
          for (UINT32 i = 0; i < count; ++i) {
            registrations[i]->Release();
          }
          CoTaskMemFree(registrations);
        }
      });
  read_option<ICoreWebView2EnvironmentOptions5>(
      options, IID_ICoreWebView2EnvironmentOptions5, values, [](auto* o, nlohmann::json& v) {
        BOOL b = FALSE;
        if (SUCCEEDED(o->get_EnableTrackingPrevention(&b))) {
          v["EnableTrackingPrevention"] = b != FALSE;
        }
      });
  read_option<ICoreWebView2EnvironmentOptions6>(
      options, IID_ICoreWebView2EnvironmentOptions6, values, [](auto* o, nlohmann::json& v) {
        BOOL b = FALSE;
        if (SUCCEEDED(o->get_AreBrowserExtensionsEnabled(&b))) {
          v["AreBrowserExtensionsEnabled"] = b != FALSE;
        }
      });
  read_option<ICoreWebView2EnvironmentOptions7>(
      options, IID_ICoreWebView2EnvironmentOptions7, values, [](auto* o, nlohmann::json& v) {
        COREWEBVIEW2_CHANNEL_SEARCH_KIND kind{};
        COREWEBVIEW2_RELEASE_CHANNELS channels{};
        if (SUCCEEDED(o->get_ChannelSearchKind(&kind))) {
          v["ChannelSearchKind"] = static_cast<int>(kind);
        }
        if (SUCCEEDED(o->get_ReleaseChannels(&channels))) {
          v["ReleaseChannels"] = static_cast<int>(channels);
        }
      });
  read_option<ICoreWebView2EnvironmentOptions8>(options, IID_ICoreWebView2EnvironmentOptions8,
                                                values, [](auto* o, nlohmann::json& v) {
                                                  COREWEBVIEW2_SCROLLBAR_STYLE style{};
                                                  if (SUCCEEDED(o->get_ScrollBarStyle(&style))) {
                                                    v["ScrollBarStyle"] = static_cast<int>(style);
                                                  }
                                                });
  return values;
}

// KESTRAV_STANDIN_ENGINE=chromium renders pages in a real browser; otherwise the page plays
// the scenario.
bool browser_engine() {
  const wchar_t* engine = _wgetenv(L"KESTRAV_STANDIN_ENGINE");
  return engine != nullptr && std::wstring(engine) == L"chromium";
}

class Environment final
    : public ComObject<UnimplementedICoreWebView2Environment5, IID_ICoreWebView2Environment,
                       IID_ICoreWebView2Environment2, IID_ICoreWebView2Environment3,
                       IID_ICoreWebView2Environment4, IID_ICoreWebView2Environment5> {
 public:
  explicit Environment(chromium::Browser* browser) : browser_(browser) {}

  // Once the environment's browser has gone, with all its processes.
  void browser_exited() {
    browser_gone_ = true;
    auto args = make_object<BrowserExitedArgs>(COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_FAILED, 0);
    record({{"event", "BrowserProcessExited"}, {"handlers", browser_exited_.size()}});
    for (const auto& handler : std::exchange(browser_exited_, {})) {
      handler->Invoke(this, args.get());
    }
  }

  HRESULT STDMETHODCALLTYPE
  add_BrowserProcessExited(ICoreWebView2BrowserProcessExitedEventHandler* handler,
                           EventRegistrationToken* token) override {
    if (handler == nullptr || token == nullptr) {
      return E_POINTER;
    }
    browser_exited_.push_back(
        ComPtr<ICoreWebView2BrowserProcessExitedEventHandler>::retain(handler));
    token->value = static_cast<std::int64_t>(browser_exited_.size());
    record({{"call", "add_BrowserProcessExited"}});
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    if (handler == nullptr) {
      return E_POINTER;
    }
    if (!IsWindow(parent)) {
      return E_INVALIDARG;
    }
    // The browser of this environment is gone: only a new environment starts another.
    if (browser_gone_) {
      record({{"call", "CreateCoreWebView2Controller"}, {"result", "browser gone"}});
      return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    }
    auto held = ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::retain(handler);
    if (browser_ == nullptr) {
      auto controller = make_object<Controller>(
          parent, [](WebView& view) { return std::make_unique<ScriptedEngine>(view); });
      post([controller, held] { held->Invoke(S_OK, controller.get()); });
      return S_OK;
    }
    browser_->open_page(
        [browser = browser_, parent, held](const std::string& target, const std::string& session) {
          if (!IsWindow(parent)) {
            held->Invoke(E_ABORT, nullptr);
            return;
          }
          auto controller = make_object<Controller>(parent, [&](WebView& view) {
            return std::make_unique<chromium::PageEngine>(view, *browser, target, session);
          });
          held->Invoke(S_OK, controller.get());
        });
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE
  CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                            ICoreWebView2WebResourceResponse** response) override {
    if (response_creation_fails()) {
      record({{"call", "CreateWebResourceResponse"}, {"result", "failed"}});
      return E_OUTOFMEMORY;
    }
    return hand_out(
        make_object<Response>(ComPtr<IStream>::retain(content), status,
                              reason != nullptr ? reason : L"", headers != nullptr ? headers : L""),
        response);
  }

  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override {
    return copy_out(L"143.0.3650.58", version);
  }

 private:
  chromium::Browser* browser_;
  bool browser_gone_ = false;
  std::vector<ComPtr<ICoreWebView2BrowserProcessExitedEventHandler>> browser_exited_;
};

ComPtr<Environment> make_environment(chromium::Browser* browser) {
  auto environment = make_object<Environment>(browser);
  watch_browser(browser, [environment] { environment->browser_exited(); });
  return environment;
}

}  // namespace
}  // namespace standin

// Called by the loader with (as observed) a flag, a number, the data folder, the host's options
// and the host's completion handler.
extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(
        int first, int second, PCWSTR data_folder, ICoreWebView2EnvironmentOptions* options,
        ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  using namespace standin;
  // Asking with 0 changes nothing and tells the calling thread's guarantee.
  ULONG stack_guarantee = 0;
  SetThreadStackGuarantee(&stack_guarantee);
  const nlohmann::json values = read_options(options);
  record({{"call", "CreateWebViewEnvironmentWithOptionsInternal"},
          {"stack_guarantee", stack_guarantee},
          {"arguments", {first, second}},
          {"data_folder", utf8(data_folder)},
          {"apartment", apartment()},
          {"options", values},
          {"engine", browser_engine() ? "chromium" : "scripted"},
          {"process_age_ms", process_age_ms()}});
  if (handler == nullptr) {
    return E_POINTER;
  }
  start_dispatcher();
  auto held = ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::retain(handler);
  // Both fail through the completion, as the runtime reports them.
  for (const auto& [mode, failure] : {std::pair{"older-than-minimum", ERROR_FILE_NOT_FOUND},
                                      std::pair{"folder-in-use", ERROR_INVALID_STATE}}) {
    if (runtime_mode(mode)) {
      record({{"event", "environment refused"}, {"mode", mode}});
      post([held, failure] { held->Invoke(HRESULT_FROM_WIN32(failure), nullptr); });
      return S_OK;
    }
  }
  if (!browser_engine()) {
    post([held] {
      auto environment = make_environment(nullptr);
      held->Invoke(S_OK, environment.get());
    });
    return S_OK;
  }
  chromium::BrowserOptions browser_options{values.value("AdditionalBrowserArguments", ""),
                                           values.value("Language", ""),
                                           values.value("AreBrowserExtensionsEnabled", false),
                                           data_folder != nullptr ? data_folder : L""};
  // The runtime starts its browser process in the background and completes once it is up.
  chromium::Browser::start(
      std::move(browser_options), [held](chromium::Browser* browser, const std::string& error) {
        if (browser == nullptr) {
          record({{"event", "browser not started"}, {"error", error}});
          held->Invoke(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), nullptr);
          return;
        }
        record({{"event", "browser ready"}, {"process_age_ms", process_age_ms()}});
        auto environment = make_environment(browser);
        held->Invoke(S_OK, environment.get());
      });
  return S_OK;
}
