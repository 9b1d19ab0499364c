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

std::uint32_t EventChannel::listen(const std::shared_ptr<WebViewRef>& webview,
                                   std::string_view event, const EventTarget& target,
                                   std::uint32_t handler_id) {
  require_valid_name(event);
  const std::uint32_t id = next_id_.fetch_add(1);
  const std::string label = webview->label();
  // Requested under the lock, before the listener is recorded: no emit snippet can reach the page
  // ahead of the record it addresses, and forget_webview() on a new document cannot slip between.
  std::lock_guard lock(mutex_);
  if (!webview->evaluate_script(
          listen_snippet(event, to_json_value(target).dump(), handler_id, id))) {
    throw std::runtime_error("cannot evaluate the listen script in web view " + label +
                             ": its page is gone");
  }
  auto found = page_.find(label);
  if (found == page_.end()) {
    found = page_.emplace(label, PageListeners{webview, {}}).first;
  }
  auto& by_event = found->second.by_event;
  auto listeners = by_event.find(event);
  if (listeners == by_event.end()) {
    listeners = by_event.emplace(std::string(event), std::vector<PageListener>{}).first;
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
    auto& by_event = listeners.by_event;
    if (auto found = by_event.find(event); found != by_event.end()) {
      erase_id(found->second, event_id);
      if (found->second.empty()) {
        by_event.erase(found);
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

  std::vector<std::pair<std::uint32_t, std::shared_ptr<const NativeListener>>> natives;
  {
    // Requests are made under the lock, so that two emits reach every page in the order they
    // took it, and an unlisten either precedes a delivery or follows it. Requesting only queues
    // the script, so nothing comes back into the channel meanwhile.
    std::lock_guard lock(mutex_);
    for (const auto& [label, listeners] : page_) {
      auto found = listeners.by_event.find(event);
      if (found == listeners.by_event.end()) {
        continue;
      }
      std::vector<std::uint32_t> ids;
      for (const PageListener& listener : found->second) {
        if (selection.selects(listener.target)) {
          ids.push_back(listener.id);
        }
      }
      // Sent even when no id passes a target test: only web views without listeners of the
      // event get nothing. A page that is gone already has been replaced: nothing to reach.
      listeners.webview->evaluate_script(emit_snippet(event, payload_json, ids));
    }
    if (auto found = native_.find(event); found != native_.end()) {
      for (const NativeEntry& entry : found->second) {
        if (selection.selects(entry.target)) {
          natives.emplace_back(entry.id, entry.listener);
        }
      }
    }
  }
  // Outside the lock: a native listener may come back into the channel.
  for (const auto& [id, listener] : natives) {
    (*listener)(NativeEvent{event, payload_json, id});
  }
}

bool EventChannel::close_request_is_prevented(std::string_view window_label) const {
  using Kind = EventTarget::Kind;
  std::lock_guard lock(mutex_);
  for (const auto& [label, listeners] : page_) {
    auto found = listeners.by_event.find(window_events::kCloseRequested);
    if (found == listeners.by_event.end()) {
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
