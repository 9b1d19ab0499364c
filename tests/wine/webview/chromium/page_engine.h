#pragma once
// A web view rendered by the browser: one page target, the sessions of its out-of-process
// frames, and the mapping of the host's calls and the runtime's events onto the DevTools
// protocol. Where the browser cannot show what the runtime does, the runtime's documented
// behaviour is emulated (docs/windows.md lists each case).

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/wine/webview/chromium/browser.h"
#include "tests/wine/webview/chromium/resource_filters.h"
#include "tests/wine/webview/engine.h"

namespace standin {
class WebView;
}

namespace standin::chromium {

class PageEngine final : public Engine, public SessionOwner {
 public:
  PageEngine(WebView& view, Browser& browser, std::string target, std::string session);
  ~PageEngine() override;

  void navigate(const std::wstring& uri) override;
  void add_script(const std::string& script, std::function<void(std::string id)> added) override;
  void execute_script(const std::string& script,
                      std::function<void(std::string json)> done) override;
  void add_filter(ResourceFilter filter) override;
  void apply_setting(const std::string& name, const nlohmann::json& value) override;
  void set_bounds(const RECT& bounds) override;
  void close() override;
  void reload() override;
  const void* browser() const override { return &browser_; }

  void on_event(const std::string& session, const std::string& method,
                const nlohmann::json& params) override;
  void on_popup(const std::string& target) override;
  void on_target_crashed(const std::string& target, const std::string& status) override;
  void on_browser_gone() override;
  const std::string& target() const override { return target_; }

 private:
  void set_up_session(const std::string& session, bool top);
  void request_paused(const std::string& session, const nlohmann::json& params);
  void after_host(const std::string& session, const nlohmann::json& params);
  void fulfill(const std::string& session, const std::string& request, int status,
               const std::string& reason,
               const std::vector<std::pair<std::string, std::string>>& headers,
               const std::string& body);
  void binding_called(const std::string& session, const nlohmann::json& params);
  void context_created(const std::string& session, const nlohmann::json& params);
  void context_destroyed(const std::string& session, const nlohmann::json& params);
  void contexts_cleared(const std::string& session, const nlohmann::json& params);
  void target_attached(const std::string& session, const nlohmann::json& params);
  void target_detached(const std::string& session, const nlohmann::json& params);
  void frame_navigated(const std::string& session, const nlohmann::json& params);
  void navigated_within_document(const nlohmann::json& params);
  void screencast_frame(const nlohmann::json& params);
  void load_finished(const nlohmann::json& params);
  void stopped_loading(const nlohmann::json& params);
  void evaluate(const std::string& script, std::function<void(std::string json)> done);
  // Runs the scripts that waited for the navigation's end in the document now current.
  void run_waiting_scripts(const char* where);
  void window_open(const nlohmann::json& params);
  // Asks the page something trivial now and then: a page that does not answer for a while is
  // unresponsive, as the runtime tells it.
  void watch_responsiveness();
  void probe();
  DevTools& devtools() { return browser_.devtools(); }

  WebView& view_;
  Browser& browser_;
  std::string target_;
  std::string session_;
  std::set<std::string> frame_sessions_;
  std::set<std::string> frame_targets_;
  // The sessions of the workers the page's documents started, with the source kind of their
  // requests.
  std::map<std::string, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS> worker_sessions_;
  std::vector<std::string> scripts_;
  std::vector<ResourceFilter> filters_;
  // The frame of each live script context, by session and context id.
  std::map<std::pair<std::string, long long>, std::string> contexts_;
  // The origin of each frame's current document, by frame id.
  std::map<std::string, std::string> frame_origins_;
  // The address of each frame's current document, by frame id.
  std::map<std::string, std::string> frame_addresses_;
  // Addresses whose CORS preflight the page has sent.
  std::set<std::string> preflighted_;
  std::wstring document_;
  bool document_failed_ = false;
  // From an uncancelled NavigationStarting until the navigation commits or ends without a new
  // document: the host's scripts meanwhile are for the document it loads.
  bool leaving_ = false;
  std::vector<std::pair<std::string, std::function<void(std::string)>>> waiting_scripts_;
  bool closed_ = false;
  bool watching_ = false;
  bool probe_waiting_ = false;
  bool hung_ = false;
  ULONGLONG probe_sent_ = 0;
  ULONGLONG told_unresponsive_ = 0;
  // Held-back pages are answered later; a task that finds this gone drops its answer.
  std::shared_ptr<char> lifetime_ = std::make_shared<char>();
};

}  // namespace standin::chromium
