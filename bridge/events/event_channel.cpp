#include "bridge/events/event_channel.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "bridge/events/event_name.h"
#include "bridge/events/snippets.h"
#include "bridge/events/window_event_names.h"

namespace kestrav::bridge {

namespace {
// Names go into page script between single quotes: only names that obey the rule may.
void require_valid_name(std::string_view event) {
  if (!is_valid_event_name(event)) {
    throw std::invalid_argument(std::string(kEventNameReason));
  }
}

template <typename Entries>
void erase_id(Entries& entries, std::uint32_t id) {
  std::erase_if(entries, [id](const auto& entry) { return entry.id == id; });
}
}  // namespace

std::uint32_t EventChannel::listen(std::string_view webview_label, std::string_view event,
                                   const EventTarget& target, std::uint32_t handler_id) {
  require_valid_name(event);
  const std::uint32_t id = next_id_.fetch_add(1);
  // Requested before the listener is recorded, so that no emit snippet can reach the page ahead
  // of the record it addresses.
  sink_(webview_label, listen_snippet(event, to_json_value(target).dump(), handler_id, id));
  std::lock_guard lock(mutex_);
  auto webview = page_.find(webview_label);
  if (webview == page_.end()) {
    webview = page_.emplace(std::string(webview_label), PageListeners{}).first;
  }
  auto listeners = webview->second.find(event);
  if (listeners == webview->second.end()) {
    listeners = webview->second.emplace(std::string(event), std::vector<PageListener>{}).first;
  }
  listeners->second.push_back({target, id});
  return id;
}

std::uint32_t EventChannel::listen_native(std::string_view event, EventTarget target,
                                          NativeListener listener) {
  const std::uint32_t id = next_id_.fetch_add(1);
  auto shared = std::make_shared<const NativeListener>(std::move(listener));
  std::lock_guard lock(mutex_);
  auto entries = native_.find(event);
  if (entries == native_.end()) {
    entries = native_.emplace(std::string(event), std::vector<NativeEntry>{}).first;
  }
  entries->second.push_back({std::move(target), id, std::move(shared)});
  return id;
}

void EventChannel::unlisten(std::string_view event, std::uint32_t event_id) {
  std::lock_guard lock(mutex_);
  for (auto& [label, listeners] : page_) {
    if (auto found = listeners.find(event); found != listeners.end()) {
      erase_id(found->second, event_id);
      if (found->second.empty()) {
        listeners.erase(found);
      }
    }
  }
  if (auto found = native_.find(event); found != native_.end()) {
    erase_id(found->second, event_id);
    if (found->second.empty()) {
      native_.erase(found);
    }
  }
}

void EventChannel::emit(std::string_view event, const nlohmann::json& payload) {
  emit_selected(EmitSelection::all(), event, payload);
}

void EventChannel::emit_to(const EventTarget& target, std::string_view event,
                           const nlohmann::json& payload) {
  emit_selected(EmitSelection::to(target), event, payload);
}

void EventChannel::emit_to_window(std::string_view window_label, std::string_view event,
                                  const nlohmann::json& payload) {
  emit_selected(EmitSelection::to_window(std::string(window_label)), event, payload);
}

void EventChannel::emit_to_webview(std::string_view webview_label, std::string_view event,
                                   const nlohmann::json& payload) {
  emit_selected(EmitSelection::to_webview(std::string(webview_label)), event, payload);
}

void EventChannel::emit_selected(const EmitSelection& selection, std::string_view event,
                                 const nlohmann::json& payload) {
  require_valid_name(event);
  const std::string payload_json = payload.dump();

  std::vector<std::pair<std::string, std::string>> scripts;
  std::vector<std::pair<std::uint32_t, std::shared_ptr<const NativeListener>>> natives;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [label, listeners] : page_) {
      auto found = listeners.find(event);
      if (found == listeners.end()) {
        continue;
      }
      std::vector<std::uint32_t> ids;
      for (const PageListener& listener : found->second) {
        if (selection.selects(listener.target)) {
          ids.push_back(listener.id);
        }
      }
      // Sent even when no id passes a target test: only web views without listeners of the
      // event get nothing.
      scripts.emplace_back(label, emit_snippet(event, payload_json, ids));
    }
    if (auto found = native_.find(event); found != native_.end()) {
      for (const NativeEntry& entry : found->second) {
        if (selection.selects(entry.target)) {
          natives.emplace_back(entry.id, entry.listener);
        }
      }
    }
  }
  // Outside the lock: a sink or a native listener may come back into the channel.
  for (auto& [label, script] : scripts) {
    sink_(label, std::move(script));
  }
  for (const auto& [id, listener] : natives) {
    (*listener)(NativeEvent{event, payload_json, id});
  }
}

bool EventChannel::close_request_is_prevented(std::string_view window_label) const {
  using Kind = EventTarget::Kind;
  std::lock_guard lock(mutex_);
  for (const auto& [label, listeners] : page_) {
    auto found = listeners.find(window_events::kCloseRequested);
    if (found == listeners.end()) {
      continue;
    }
    for (const PageListener& listener : found->second) {
      const Kind kind = listener.target.kind;
      if ((kind == Kind::window || kind == Kind::webview_window) &&
          listener.target.label == window_label) {
        return true;
      }
    }
  }
  return false;
}

void EventChannel::forget_webview(std::string_view webview_label) {
  std::lock_guard lock(mutex_);
  if (auto found = page_.find(webview_label); found != page_.end()) {
    page_.erase(found);
  }
}

}  // namespace kestrav::bridge
