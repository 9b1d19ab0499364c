#include "bridge/events/emit_selection.h"

namespace kestrav::bridge {

namespace {
using Kind = EventTarget::Kind;

bool is_one_of(Kind kind, std::initializer_list<Kind> kinds) {
  for (Kind k : kinds) {
    if (k == kind) {
      return true;
    }
  }
  return false;
}

// An emit_to with this target reaches a listener that listens for `listener`.
bool target_reaches(const EventTarget& target, const EventTarget& listener) {
  switch (target.kind) {
    case Kind::any:
      return true;
    case Kind::app:
      return listener.kind == Kind::app;
    case Kind::any_label:
      return listener.has_label() && listener.label == target.label;
    case Kind::window:
    case Kind::webview:
    case Kind::webview_window:
      return is_one_of(listener.kind, {target.kind, Kind::any_label}) &&
             listener.label == target.label;
  }
  return false;
}
}  // namespace

bool EmitSelection::selects(const EventTarget& listener) const {
  // Every form reaches listeners that listen for any target.
  if (listener.kind == Kind::any) {
    return true;
  }
  switch (form_) {
    case Form::all:
      return true;
    case Form::to_target:
      return target_reaches(target_, listener);
    case Form::to_window:
      return is_one_of(listener.kind, {Kind::window, Kind::webview_window}) &&
             listener.label == target_.label;
    case Form::to_webview:
      return is_one_of(listener.kind, {Kind::webview, Kind::webview_window}) &&
             listener.label == target_.label;
  }
  return false;
}

}  // namespace kestrav::bridge
