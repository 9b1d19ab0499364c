#pragma once
// The arguments of the three events of a top-level navigation: starting, content loading and
// completed.
#include <string>
#include <utility>

#include "tests/wine/webview/com_object.h"
#include "tests/wine/webview/sdk.h"
#include "tests/wine/webview/transcript.h"

namespace standin {

class NavigationStartingArgs final
    : public ComObject<UnimplementedICoreWebView2NavigationStartingEventArgs,
                       IID_ICoreWebView2NavigationStartingEventArgs> {
 public:
  NavigationStartingArgs(std::wstring uri, UINT64 id, bool redirected)
      : uri_(std::move(uri)), id_(id), redirected_(redirected) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return copy_out(uri_, uri); }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override { return flag(false, value); }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) override {
    return flag(redirected_, value);
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override {
    if (cancel == nullptr) {
      return E_POINTER;
    }
    *cancel = cancel_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    cancel_ = cancel;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
    if (id == nullptr) {
      return E_POINTER;
    }
    *id = id_;
    return S_OK;
  }
  bool cancelled() const { return cancel_ != FALSE; }

 private:
  static HRESULT flag(bool set, BOOL* value) {
    if (value == nullptr) {
      return E_POINTER;
    }
    *value = set ? TRUE : FALSE;
    return S_OK;
  }
  std::wstring uri_;
  UINT64 id_;
  bool redirected_;
  BOOL cancel_ = FALSE;
};

class ContentLoadingArgs final : public ComObject<UnimplementedICoreWebView2ContentLoadingEventArgs,
                                                  IID_ICoreWebView2ContentLoadingEventArgs> {};

class NavigationCompletedArgs final
    : public ComObject<UnimplementedICoreWebView2NavigationCompletedEventArgs,
                       IID_ICoreWebView2NavigationCompletedEventArgs> {
 public:
  NavigationCompletedArgs(bool success, COREWEBVIEW2_WEB_ERROR_STATUS status, UINT64 id)
      : success_(success), status_(status), id_(id) {}
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override {
    if (success == nullptr) {
      return E_POINTER;
    }
    *success = success_ ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) override {
    if (status == nullptr) {
      return E_POINTER;
    }
    *status = status_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
    if (id == nullptr) {
      return E_POINTER;
    }
    *id = id_;
    return S_OK;
  }

 private:
  bool success_;
  COREWEBVIEW2_WEB_ERROR_STATUS status_;
  UINT64 id_;
};

}  // namespace standin
