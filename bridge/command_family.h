#pragma once
// A command family: a name the page addresses as "plugin:<name>|<command>", the commands it
// knows, and the handler that runs them.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/channel_data_queue.h"
#include "bridge/invoke.h"
#include "bridge/responder.h"
#include "bridge/webview_ref.h"
#include "context/access_table.h"

namespace kestrav::bridge {

// One authorised call of a family command. Handlers may keep it and answer later from any thread.
struct Invocation {
  std::string command;
  InvokeRequest request;
  std::shared_ptr<WebViewRef> webview;
  // The access entries that allowed the call (empty for calls that are not checked).
  std::vector<AccessEntry> access;
  // Where response channels opened for this call park large messages.
  std::shared_ptr<ChannelDataQueue> data_queue;
  Responder responder;
};

using CommandHandler = std::function<void(Invocation)>;

// Asked before a web view navigates to `url`; false keeps it where it is.
using NavigationHook = std::function<bool(std::string_view url)>;

struct CommandFamily {
  std::string name;
  std::vector<std::string> commands;
  CommandHandler handler;
  NavigationHook on_navigation = nullptr;  // none: the family has no say

  bool knows(std::string_view command) const;
};

}  // namespace kestrav::bridge
