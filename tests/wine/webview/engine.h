#pragma once
// What renders the stand-in's page: the scripted player of a scenario, or a real browser. The
// web view records each call of the host, then hands it to its engine; the engine raises the
// web view's events through the WebView it was made for.

#include <windows.h>

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/wine/webview/sdk.h"

namespace standin {

// A WebResourceRequested filter as the host added it. `legacy`: through the first call, which
// raises neither requests made in cross-origin frames nor those of workers.
struct ResourceFilter {
  std::string uri;
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context;
  COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS sources;
  bool legacy;
};

class Engine {
 public:
  virtual ~Engine() = default;

  virtual void navigate(const std::wstring& uri) = 0;
  // `added` runs once the script will run in every new document, with the script's id.
  virtual void add_script(const std::string& script, std::function<void(std::string id)> added) = 0;
  // `done` gets the script's result as a JSON text.
  virtual void execute_script(const std::string& script,
                              std::function<void(std::string json)> done) = 0;
  virtual void add_filter(ResourceFilter filter) = 0;
  virtual void apply_setting(const std::string& name, const nlohmann::json& value) = 0;
  virtual void set_bounds(const RECT& bounds) = 0;
  // The host's Reload: the current address in a new document, in a new renderer if the old one
  // went.
  virtual void reload() = 0;
  // The browser whose end closes this web view; nullptr for the scripted engine's pretend one.
  virtual const void* browser() const { return nullptr; }
  // The controller was closed.
  virtual void close() = 0;
};

}  // namespace standin
