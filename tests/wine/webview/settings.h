#pragma once
// The web view's settings object.
#include <utility>

#include <nlohmann/json.hpp>

#include "tests/wine/webview/com_object.h"
#include "tests/wine/webview/sdk.h"
#include "tests/wine/webview/transcript.h"
#include "tests/wine/webview/web_view.h"

namespace standin {

// Records every value the host puts and hands it to the engine; reading them back is not asked
// for.
class Settings final
    : public ComObject<UnimplementedICoreWebView2Settings9, IID_ICoreWebView2Settings,
                       IID_ICoreWebView2Settings2, IID_ICoreWebView2Settings3,
                       IID_ICoreWebView2Settings4, IID_ICoreWebView2Settings5,
                       IID_ICoreWebView2Settings6, IID_ICoreWebView2Settings7,
                       IID_ICoreWebView2Settings8, IID_ICoreWebView2Settings9> {
 public:
  explicit Settings(ComPtr<WebView> view) : view_(std::move(view)) {}
  HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL value) override {
    return put("IsScriptEnabled", value);
  }
  HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL value) override {
    return put("IsStatusBarEnabled", value);
  }
  HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL value) override {
    return put("AreDefaultContextMenusEnabled", value);
  }
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL value) override {
    return put("AreDevToolsEnabled", value);
  }
  HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL value) override {
    return put("IsZoomControlEnabled", value);
  }
  HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR value) override {
    return put("UserAgent", utf8(value));
  }
  HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL value) override {
    return put("AreBrowserAcceleratorKeysEnabled", value);
  }
  HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL value) override {
    return put("IsPinchZoomEnabled", value);
  }
  HRESULT STDMETHODCALLTYPE put_IsSwipeNavigationEnabled(BOOL value) override {
    return put("IsSwipeNavigationEnabled", value);
  }
  HRESULT STDMETHODCALLTYPE put_IsNonClientRegionSupportEnabled(BOOL value) override {
    return put("IsNonClientRegionSupportEnabled", value);
  }

 private:
  HRESULT put(const char* name, BOOL value) { return put(name, nlohmann::json(value != FALSE)); }
  HRESULT put(const char* name, nlohmann::json value) {
    record({{"call", "settings"}, {"name", name}, {"value", value}});
    view_->engine().apply_setting(name, value);
    return S_OK;
  }
  ComPtr<WebView> view_;
};

}  // namespace standin
