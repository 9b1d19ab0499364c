#pragma once
// The native side of the event channel: the page listener registry, native listeners and the
// emit forms that reach them.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/events/emit_selection.h"
#include "bridge/events/event_target.h"
#include "bridge/webview_ref.h"

namespace kestrav::bridge {

// One delivery to a native listener.
struct NativeEvent {
  std::string_view name;
  std::string_view payload_json;
  std::uint32_t id;
};

using NativeListener = std::function<void(const NativeEvent&)>;

class EventChannel {
 public:
  // A page listener of the web view, which should be bound to the document that asks: the listen
  // snippet is requested there before the listener is recorded, and every later emit to the web
  // view goes through it, so that a replaced document gets none of them. Gives the new event id;
  // throws std::runtime_error, recording nothing, when the snippet cannot be requested.
  std::uint32_t listen(const std::shared_ptr<WebViewRef>& webview, std::string_view event,
                       const EventTarget& target, std::uint32_t handler_id);
  std::uint32_t listen_native(std::string_view event, EventTarget target, NativeListener listener);
  // Drops the page or native listener with this id under the event name, in every web view.
  // The page keeps its own record; an unknown id changes nothing.
  void unlisten(std::string_view event, std::uint32_t event_id);

  // Throws nlohmann::json::type_error when the payload cannot be serialised; then nothing is
  // delivered. Event names must obey the event name rule (std::invalid_argument otherwise).
  void emit(std::string_view event, const nlohmann::json& payload);
  void emit_to(const EventTarget& target, std::string_view event, const nlohmann::json& payload);
  void emit_to_window(std::string_view window_label, std::string_view event,
                      const nlohmann::json& payload);
  void emit_to_webview(std::string_view webview_label, std::string_view event,
                       const nlohmann::json& payload);
  void emit_selected(const EmitSelection& selection, std::string_view event,
                     const nlohmann::json& payload);

  // True when a page listens for the window's close requests with a target that names the
  // window (Window or WebviewWindow with its label); such a page closes the window itself.
  bool close_request_is_prevented(std::string_view window_label) const;

  // Drops every page listener of a web view: it is gone, or its main frame has committed a new
  // document, which has none of the old one's listeners.
  void forget_webview(std::string_view webview_label);

 private:
  struct PageListener {
    EventTarget target;
    std::uint32_t id;
  };
  struct NativeEntry {
    EventTarget target;
    std::uint32_t id;
    std::shared_ptr<const NativeListener> listener;
  };
  struct PageListeners {
    std::shared_ptr<WebViewRef> webview;  // bound to the document that listens
    std::map<std::string, std::vector<PageListener>, std::less<>> by_event;
  };

  // Counts every listener registered, page or native.
  std::atomic<std::uint32_t> next_id_{0};
  mutable std::mutex mutex_;
  // web-view label -> event name -> listeners
  std::map<std::string, PageListeners, std::less<>> page_;
  // event name -> listeners
  std::map<std::string, std::vector<NativeEntry>, std::less<>> native_;
};

}  // namespace kestrav::bridge
