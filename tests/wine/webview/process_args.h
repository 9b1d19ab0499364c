#pragma once
// The arguments of the runtime's process events: ProcessFailed of a web view, and
// BrowserProcessExited of an environment.

#include "tests/wine/webview/com_object.h"
#include "tests/wine/webview/sdk.h"

namespace standin {

class ProcessFailedArgs final : public ComObject<UnimplementedICoreWebView2ProcessFailedEventArgs3,
                                                 IID_ICoreWebView2ProcessFailedEventArgs,
                                                 IID_ICoreWebView2ProcessFailedEventArgs2,
                                                 IID_ICoreWebView2ProcessFailedEventArgs3> {
 public:
  ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                    COREWEBVIEW2_PROCESS_FAILED_REASON reason, int exit_code)
      : kind_(kind), reason_(reason), exit_code_(exit_code) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override {
    return give(kind_, kind);
  }
  HRESULT STDMETHODCALLTYPE get_Reason(COREWEBVIEW2_PROCESS_FAILED_REASON* reason) override {
    return give(reason_, reason);
  }
  HRESULT STDMETHODCALLTYPE get_ExitCode(int* code) override { return give(exit_code_, code); }

 private:
  template <typename T>
  static HRESULT give(T value, T* out) {
    if (out == nullptr) {
      return E_POINTER;
    }
    *out = value;
    return S_OK;
  }
  COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
  COREWEBVIEW2_PROCESS_FAILED_REASON reason_;
  int exit_code_;
};

class BrowserExitedArgs final
    : public ComObject<UnimplementedICoreWebView2BrowserProcessExitedEventArgs,
                       IID_ICoreWebView2BrowserProcessExitedEventArgs> {
 public:
  BrowserExitedArgs(COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND kind, UINT32 process)
      : kind_(kind), process_(process) {}
  HRESULT STDMETHODCALLTYPE
  get_BrowserProcessExitKind(COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND* kind) override {
    if (kind == nullptr) {
      return E_POINTER;
    }
    *kind = kind_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* process) override {
    if (process == nullptr) {
      return E_POINTER;
    }
    *process = process_;
    return S_OK;
  }

 private:
  COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND kind_;
  UINT32 process_;
};

}  // namespace standin
