#include "shell/win32/environment_options.h"

#include <string>

#include "base/windows_text.h"
#include "shell/win32/com_object.h"
#include "shell/win32/environment_rules.h"

namespace kestrav::win32 {
namespace {

static_assert(COREWEBVIEW2_RELEASE_CHANNELS_STABLE == 0x1 &&
              COREWEBVIEW2_RELEASE_CHANNELS_BETA == 0x2 &&
              COREWEBVIEW2_RELEASE_CHANNELS_DEV == 0x4 &&
              COREWEBVIEW2_RELEASE_CHANNELS_CANARY == 0x8);
static_assert(COREWEBVIEW2_CHANNEL_SEARCH_KIND_MOST_STABLE == 0 &&
              COREWEBVIEW2_CHANNEL_SEARCH_KIND_LEAST_STABLE == 1);
static_assert(COREWEBVIEW2_SCROLLBAR_STYLE_DEFAULT == 0 &&
              COREWEBVIEW2_SCROLLBAR_STYLE_FLUENT_OVERLAY == 1);

HRESULT copy_out(const std::wstring& text, LPWSTR* value) {
  if (value == nullptr) {
    return E_POINTER;
  }
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  *value = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (*value == nullptr) {
    return E_OUTOFMEMORY;
  }
  std::copy(text.c_str(), text.c_str() + text.size() + 1, *value);
  return S_OK;
}

template <typename T>
HRESULT get(T held, T* value) {
  if (value == nullptr) {
    return E_POINTER;
  }
  *value = held;
  return S_OK;
}

// The loader reads every option through these interfaces; the object is never changed after it
// is made, so the setters only store.
class EnvironmentOptions final
    : public ComObject<
          Implements<ICoreWebView2EnvironmentOptions, IID_ICoreWebView2EnvironmentOptions>,
          Implements<ICoreWebView2EnvironmentOptions2, IID_ICoreWebView2EnvironmentOptions2>,
          Implements<ICoreWebView2EnvironmentOptions3, IID_ICoreWebView2EnvironmentOptions3>,
          Implements<ICoreWebView2EnvironmentOptions4, IID_ICoreWebView2EnvironmentOptions4>,
          Implements<ICoreWebView2EnvironmentOptions5, IID_ICoreWebView2EnvironmentOptions5>,
          Implements<ICoreWebView2EnvironmentOptions6, IID_ICoreWebView2EnvironmentOptions6>,
          Implements<ICoreWebView2EnvironmentOptions7, IID_ICoreWebView2EnvironmentOptions7>,
          Implements<ICoreWebView2EnvironmentOptions8, IID_ICoreWebView2EnvironmentOptions8>> {
 public:
  EnvironmentOptions(const platform::EnvironmentOptions& options, const std::wstring& language)
      : arguments_(widen(options.additional_browser_arguments)),
        language_(language),
        target_version_(widen(options.target_compatible_browser_version)),
        single_sign_on_(options.single_sign_on),
        exclusive_data_folder_access_(options.exclusive_data_folder_access),
        custom_crash_reporting_(options.custom_crash_reporting),
        tracking_prevention_(options.tracking_prevention),
        browser_extensions_(options.browser_extensions),
        channel_search_kind_(static_cast<COREWEBVIEW2_CHANNEL_SEARCH_KIND>(
            channel_search_kind_value(options.channel_search_kind))),
        release_channels_(static_cast<COREWEBVIEW2_RELEASE_CHANNELS>(
            release_channel_flags(options.release_channels))),
        scroll_bar_style_(static_cast<COREWEBVIEW2_SCROLLBAR_STYLE>(
            scroll_bar_style_value(options.scroll_bar_style))) {}

  // ICoreWebView2EnvironmentOptions
  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return copy_out(arguments_, value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
    arguments_ = value != nullptr ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override {
    return copy_out(language_, value);
  }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override {
    language_ = value != nullptr ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return copy_out(target_version_, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
    target_version_ = value != nullptr ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* value) override {
    return get(single_sign_on_, value);
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL value) override {
    single_sign_on_ = value;
    return S_OK;
  }

  // ICoreWebView2EnvironmentOptions2
  HRESULT STDMETHODCALLTYPE get_ExclusiveUserDataFolderAccess(BOOL* value) override {
    return get(exclusive_data_folder_access_, value);
  }
  HRESULT STDMETHODCALLTYPE put_ExclusiveUserDataFolderAccess(BOOL value) override {
    exclusive_data_folder_access_ = value;
    return S_OK;
  }

  // ICoreWebView2EnvironmentOptions3
  HRESULT STDMETHODCALLTYPE get_IsCustomCrashReportingEnabled(BOOL* value) override {
    return get(custom_crash_reporting_, value);
  }
  HRESULT STDMETHODCALLTYPE put_IsCustomCrashReportingEnabled(BOOL value) override {
    custom_crash_reporting_ = value;
    return S_OK;
  }

  // ICoreWebView2EnvironmentOptions4: no custom scheme registrations.
  HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(
      UINT32* count, ICoreWebView2CustomSchemeRegistration*** registrations) override {
    if (count == nullptr || registrations == nullptr) {
      return E_POINTER;
    }
    *count = 0;
    *registrations = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  SetCustomSchemeRegistrations(UINT32, ICoreWebView2CustomSchemeRegistration**) override {
    return E_NOTIMPL;
  }

  // ICoreWebView2EnvironmentOptions5
  HRESULT STDMETHODCALLTYPE get_EnableTrackingPrevention(BOOL* value) override {
    return get(tracking_prevention_, value);
  }
  HRESULT STDMETHODCALLTYPE put_EnableTrackingPrevention(BOOL value) override {
    tracking_prevention_ = value;
    return S_OK;
  }

  // ICoreWebView2EnvironmentOptions6
  HRESULT STDMETHODCALLTYPE get_AreBrowserExtensionsEnabled(BOOL* value) override {
    return get(browser_extensions_, value);
  }
  HRESULT STDMETHODCALLTYPE put_AreBrowserExtensionsEnabled(BOOL value) override {
    browser_extensions_ = value;
    return S_OK;
  }

  // ICoreWebView2EnvironmentOptions7
  HRESULT STDMETHODCALLTYPE
  get_ChannelSearchKind(COREWEBVIEW2_CHANNEL_SEARCH_KIND* value) override {
    return get(channel_search_kind_, value);
  }
  HRESULT STDMETHODCALLTYPE put_ChannelSearchKind(COREWEBVIEW2_CHANNEL_SEARCH_KIND value) override {
    channel_search_kind_ = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ReleaseChannels(COREWEBVIEW2_RELEASE_CHANNELS* value) override {
    return get(release_channels_, value);
  }
  HRESULT STDMETHODCALLTYPE put_ReleaseChannels(COREWEBVIEW2_RELEASE_CHANNELS value) override {
    release_channels_ = value;
    return S_OK;
  }

  // ICoreWebView2EnvironmentOptions8
  HRESULT STDMETHODCALLTYPE get_ScrollBarStyle(COREWEBVIEW2_SCROLLBAR_STYLE* value) override {
    return get(scroll_bar_style_, value);
  }
  HRESULT STDMETHODCALLTYPE put_ScrollBarStyle(COREWEBVIEW2_SCROLLBAR_STYLE value) override {
    scroll_bar_style_ = value;
    return S_OK;
  }

 private:
  std::wstring arguments_;
  std::wstring language_;
  std::wstring target_version_;
  BOOL single_sign_on_;
  BOOL exclusive_data_folder_access_;
  BOOL custom_crash_reporting_;
  BOOL tracking_prevention_;
  BOOL browser_extensions_;
  COREWEBVIEW2_CHANNEL_SEARCH_KIND channel_search_kind_;
  COREWEBVIEW2_RELEASE_CHANNELS release_channels_;
  COREWEBVIEW2_SCROLLBAR_STYLE scroll_bar_style_;
};

}  // namespace

ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(
    const platform::EnvironmentOptions& options, const std::wstring& language) {
  return ComPtr<ICoreWebView2EnvironmentOptions>::adopt(new EnvironmentOptions(options, language));
}

}  // namespace kestrav::win32
