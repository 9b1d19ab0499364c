#pragma once
// The stand-in's controller: the web view's place in the host's window, and its end.
#include "tests/wine/webview/com_object.h"
#include "tests/wine/webview/sdk.h"
#include "tests/wine/webview/web_view.h"

namespace standin {

class Controller final
    : public ComObject<UnimplementedICoreWebView2Controller2, IID_ICoreWebView2Controller,
                       IID_ICoreWebView2Controller2> {
 public:
  Controller(HWND parent, const EngineFactory& make_engine);

  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override;
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override;
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override;
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override;
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override;
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override;
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override;
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** web_view) override;
  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* color) override;
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) override;

 private:
  HRESULT closed_state(const char* call);

  HWND parent_;
  BOOL visible_ = TRUE;
  RECT bounds_{};
  COREWEBVIEW2_COLOR background_{255, 255, 255, 255};
  ComPtr<WebView> web_view_;
};

}  // namespace standin
