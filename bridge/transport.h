#pragma once
// The invoke transport: takes page requests in both forms, checks and authorises them, hands
// them to a command family or the application, and carries the results back.
//
// The shell wires it up per web view:
//   - every request to the IPC scheme: handle_ipc_request(request, webview label, respond);
//   - every host message: handle_host_message(text, webview label, sender document address).
// Both are called on the thread that owns the web views (the main thread). A large JSON text is
// parsed in the background, when the shell offers it, and its request is handled on the main
// thread once parsed: a smaller request sent after it may be handled first. When too many large
// texts wait, a new one is refused at once. Results may arrive
// later from any thread: through `respond` for the request form, through
// WebViewRef::evaluate_script for the message form.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/bounded_hop.h"
#include "base/http.h"
#include "bridge/access_check.h"
#include "bridge/channel_data_queue.h"
#include "bridge/command_family.h"
#include "bridge/host_message.h"
#include "bridge/message_form.h"
#include "bridge/request_form.h"
#include "bridge/request_origin.h"
#include "bridge/responder.h"
#include "bridge/url_cache.h"
#include "bridge/webview_ref.h"

namespace kestrav::bridge {

// Finds a live web view by label; nullptr when there is none.
using WebViewLookup = std::function<std::shared_ptr<WebViewRef>(std::string_view label)>;

struct TransportConfig {
  std::string invoke_key;
  AccessTable access_table;
  OriginRules origin_rules;
  WebViewLookup find_webview;
  // Runs commands whose key lacks the "plugin:" prefix; the invocation's command is the whole
  // key. Without one such commands are not found.
  CommandHandler app_commands;
  // Where JSON texts of kParseInBackgroundFrom bytes or more are read, owned by the web view's
  // label, so that a page sending one does not stall the window. Without it every text is read on
  // the main thread.
  BackgroundWork parse_in_background;
  // The main thread's queue, for a background check that reads a body piece by piece there.
  // Without it such bodies are checked on the main thread.
  PostToMain post_to_main;
  // Whether the background would take a text of `bytes` for the owner now; without it, always.
  std::function<bool(std::string_view owner, std::size_t bytes)> background_room;
};

// The worst-shaped JSON text of this size takes about 10 ms to parse.
inline constexpr std::size_t kParseInBackgroundFrom = std::size_t{64} * 1024;

class Transport {
 public:
  // The channel family is registered from the start.
  explicit Transport(TransportConfig config);

  // Only before the first request: the family table is read without a lock afterwards.
  void register_family(CommandFamily family);

  void handle_ipc_request(http::Request request, std::string_view webview_label,
                          http::Respond respond);
  void handle_host_message(HostMessage message, std::string_view webview_label,
                           std::string_view sender_address);
  // Main thread. Whether a host message of at least `bytes` from the web view would be parsed:
  // when not, it is refused as a text there is no room for, and a backend need not read it out of
  // its engine (HostMessage::unread).
  bool room_for_host_message(std::string_view webview_label, std::size_t bytes) const;

  const std::shared_ptr<ChannelDataQueue>& data_queue() const { return data_queue_; }

  // Whether every registered family lets a web view navigate to `url`.
  bool navigation_allowed(std::string_view url) const;

 private:
  // The rest of each form's road, on the main thread once its text is read.
  void finish_ipc_request(Result<InvokeBody> body, RequestHead head, Authorisation authorisation,
                          std::shared_ptr<WebViewRef> webview, http::Respond answer);
  void finish_host_message(ReadMessage read, std::shared_ptr<WebViewRef> webview);
  // The standard-error line of a request whose invoke key does not match; main thread.
  void report_invoke_key_mismatch();
  // Decided once per request from what it says of itself, whose key matched; the body plays no
  // part, so the request form decides before reading it.
  Authorisation authorise(const InvokeRequest& request, const WebViewRef& webview) const;
  // The shared road of both forms: refuse, or hand the request to its command family or the
  // application. The responder is called once.
  void dispatch(InvokeRequest request, Authorisation authorisation,
                std::shared_ptr<WebViewRef> webview, Responder responder);

  std::string invoke_key_;
  Authoriser authoriser_;
  OriginClassifier origins_;
  WebViewLookup find_webview_;
  CommandHandler app_commands_;
  BackgroundWork parse_in_background_;
  PostToMain post_to_main_;
  std::function<bool(std::string_view owner, std::size_t bytes)> background_room_;
  std::shared_ptr<ChannelDataQueue> data_queue_;
  UrlCache origin_headers_;
  UrlCache sender_addresses_;
  std::map<std::string, CommandFamily, std::less<>> families_;
  std::size_t key_mismatches_ = 0;
};

}  // namespace kestrav::bridge
