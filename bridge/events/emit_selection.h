#pragma once
// The emit forms: which listeners, by their targets, one emitted event reaches.

#include <string>

#include "bridge/events/event_target.h"

namespace kestrav::bridge {

class EmitSelection {
 public:
  // emit: every listener, whatever its target.
  static EmitSelection all() { return EmitSelection(Form::all, {}); }
  // emit_to with a target.
  static EmitSelection to(EventTarget target) { return EmitSelection(Form::to_target, target); }
  // The shell's own events of one window or one web view.
  static EmitSelection to_window(std::string label) {
    return EmitSelection(Form::to_window, EventTarget::window(std::move(label)));
  }
  static EmitSelection to_webview(std::string label) {
    return EmitSelection(Form::to_webview, EventTarget::webview(std::move(label)));
  }

  bool selects(const EventTarget& listener) const;

 private:
  enum class Form { all, to_target, to_window, to_webview };

  EmitSelection(Form form, EventTarget target) : form_(form), target_(std::move(target)) {}

  Form form_;
  EventTarget target_;
};

}  // namespace kestrav::bridge
