#include "tests/wine/webview/controller.h"

#include "tests/wine/webview/resource_request.h"
#include "tests/wine/webview/transcript.h"

namespace standin {

Controller::Controller(HWND parent, const EngineFactory& make_engine)
    : parent_(parent), web_view_(make_object<WebView>(parent, make_engine)) {
  record({{"call", "CreateCoreWebView2Controller"},
          {"parent", hex_window(parent)},
          {"parent_class", class_of(parent)},
          {"parent_style", static_cast<unsigned long>(GetWindowLongW(parent, GWL_STYLE))},
          {"top_window", hex_window(GetAncestor(parent, GA_ROOT))},
          {"process_age_ms", process_age_ms()}});
}

HRESULT Controller::closed_state(const char* call) {
  // A web view whose browser went is closed as well.
  if (web_view_ && !web_view_->closed()) {
    return S_OK;
  }
  record({{"call", call}, {"result", "closed"}});
  return kClosed;
}

HRESULT Controller::get_IsVisible(BOOL* visible) {
  if (visible == nullptr) {
    return E_POINTER;
  }
  *visible = visible_;
  return closed_state("get_IsVisible");
}

HRESULT Controller::put_IsVisible(BOOL visible) {
  if (HRESULT closed = closed_state("put_IsVisible"); FAILED(closed)) {
    return closed;
  }
  visible_ = visible;
  record({{"call", "put_IsVisible"}, {"value", visible != FALSE}});
  web_view_->set_visible(visible != FALSE);
  return S_OK;
}

HRESULT Controller::get_Bounds(RECT* bounds) {
  if (bounds == nullptr) {
    return E_POINTER;
  }
  *bounds = bounds_;
  return closed_state("get_Bounds");
}

HRESULT Controller::put_Bounds(RECT bounds) {
  if (HRESULT closed = closed_state("put_Bounds"); FAILED(closed)) {
    return closed;
  }
  bounds_ = bounds;
  record(
      {{"call", "put_Bounds"}, {"bounds", {bounds.left, bounds.top, bounds.right, bounds.bottom}}});
  web_view_->set_bounds(bounds);
  return S_OK;
}

HRESULT Controller::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
  if (HRESULT closed = closed_state("MoveFocus"); FAILED(closed)) {
    return closed;
  }
  record({{"call", "MoveFocus"}, {"reason", static_cast<int>(reason)}});
  return S_OK;
}

HRESULT Controller::get_ParentWindow(HWND* parent) {
  if (parent == nullptr) {
    return E_POINTER;
  }
  *parent = parent_;
  return closed_state("get_ParentWindow");
}

HRESULT Controller::NotifyParentWindowPositionChanged() {
  if (HRESULT closed = closed_state("NotifyParentWindowPositionChanged"); FAILED(closed)) {
    return closed;
  }
  record({{"call", "NotifyParentWindowPositionChanged"}});
  return S_OK;
}

HRESULT Controller::Close() {
  record({{"call", "Controller.Close"}, {"parent_exists", IsWindow(parent_) != FALSE}});
  record_deferrals();
  if (web_view_) {
    web_view_->close();
    web_view_.reset();
  }
  return S_OK;
}

HRESULT Controller::get_CoreWebView2(ICoreWebView2** web_view) {
  if (HRESULT closed = closed_state("get_CoreWebView2"); FAILED(closed)) {
    return closed;
  }
  return hand_out(web_view_, web_view);
}

HRESULT Controller::get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* color) {
  if (color == nullptr) {
    return E_POINTER;
  }
  *color = background_;
  return closed_state("get_DefaultBackgroundColor");
}

// Documented: only opaque and fully transparent colours; a translucent one fails.
HRESULT Controller::put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) {
  if (HRESULT closed = closed_state("put_DefaultBackgroundColor"); FAILED(closed)) {
    return closed;
  }
  const bool taken = color.A == 0 || color.A == 255;
  record({{"call", "put_DefaultBackgroundColor"},
          {"color", {color.R, color.G, color.B, color.A}},
          {"result", taken ? "ok" : "E_INVALIDARG"}});
  if (!taken) {
    return E_INVALIDARG;
  }
  background_ = color;
  return S_OK;
}

}  // namespace standin
