#pragma once
// The engine without a browser: the page plays the scenario of KESTRAV_STANDIN_SCENARIO (see
// page.h) once the host's first navigation has completed.

#include "tests/wine/webview/engine.h"
#include "tests/wine/webview/page.h"

namespace standin {

class ScriptedEngine final : public Engine {
 public:
  explicit ScriptedEngine(WebView& view);

  void navigate(const std::wstring& uri) override;
  void add_script(const std::string& script, std::function<void(std::string id)> added) override;
  void execute_script(const std::string& script,
                      std::function<void(std::string json)> done) override;
  void add_filter(ResourceFilter) override {}
  void apply_setting(const std::string&, const nlohmann::json&) override {}
  void set_bounds(const RECT&) override {}
  void close() override {}
  void reload() override;

 private:
  WebView& view_;
  Page page_;
  int scripts_ = 0;
};

}  // namespace standin
