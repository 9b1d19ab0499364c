#pragma once
// The arguments of NewWindowRequested: what the host did with the page's window.open.
#include <string>
#include <utility>

#include "tests/wine/webview/com_object.h"
#include "tests/wine/webview/sdk.h"
#include "tests/wine/webview/transcript.h"

namespace standin {

class NewWindowArgs final : public ComObject<UnimplementedICoreWebView2NewWindowRequestedEventArgs,
                                             IID_ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  explicit NewWindowArgs(std::wstring uri) : uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return copy_out(uri_, uri); }
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2*) override {
    new_window_set_ = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    handled_ = handled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
    if (handled == nullptr) {
      return E_POINTER;
    }
    *handled = handled_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
    if (value == nullptr) {
      return E_POINTER;
    }
    *value = TRUE;
    return S_OK;
  }
  bool handled() const { return handled_ != FALSE; }
  bool new_window_set() const { return new_window_set_; }

 private:
  std::wstring uri_;
  BOOL handled_ = FALSE;
  bool new_window_set_ = false;
};

}  // namespace standin
