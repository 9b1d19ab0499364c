#include "tests/wine/webview/scripted_engine.h"

#include "tests/wine/webview/dispatcher.h"
#include "tests/wine/webview/web_view.h"

namespace standin {

ScriptedEngine::ScriptedEngine(WebView& view) : view_(view), page_(view) {}

void ScriptedEngine::navigate(const std::wstring& uri) {
  view_.load(uri, [this] { page_.start(); });
}

void ScriptedEngine::reload() {
  std::wstring address;
  LPWSTR source = nullptr;
  if (SUCCEEDED(view_.get_Source(&source))) {
    address = source;
    CoTaskMemFree(source);
  }
  view_.load(address, [this] { page_.document_loaded(); });
}

void ScriptedEngine::add_script(const std::string&, std::function<void(std::string id)> added) {
  post([added = std::move(added), id = std::to_string(++scripts_)] { added(id); });
}

// Every evaluation succeeds with null; the page may be waiting for one.
void ScriptedEngine::execute_script(const std::string& script,
                                    std::function<void(std::string json)> done) {
  post([done = std::move(done)] { done("null"); });
  view_.later([this, script] { page_.script_evaluated(script); });
}

}  // namespace standin
