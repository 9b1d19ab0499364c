#pragma once
// The browser behind an environment: its process, the DevTools connection to it, the pages it
// serves in place of the network, and which web view each target session belongs to. One per
// process, as there is one environment; it lives until the process ends.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/wine/webview/chromium/browser_process.h"
#include "tests/wine/webview/chromium/devtools.h"
#include "tests/wine/webview/chromium/site.h"

namespace standin::chromium {

// What receives the events of the sessions routed to it.
class SessionOwner {
 public:
  virtual ~SessionOwner() = default;
  virtual void on_event(const std::string& session, const std::string& method,
                        const nlohmann::json& params) = 0;
  // A new top-level target that this owner's page opened.
  virtual void on_popup(const std::string& target) = 0;
  // A target's renderer ended; `status` as the browser tells it ("crashed", "killed", "oom").
  virtual void on_target_crashed(const std::string& target, const std::string& status) = 0;
  // The browser itself went.
  virtual void on_browser_gone() = 0;
  virtual const std::string& target() const = 0;
};

class Browser {
 public:
  // Starts the browser on a thread of its own; `ready` runs on the dispatcher's thread with the
  // browser, or with nothing and the reason.
  static void start(BrowserOptions options,
                    std::function<void(Browser* browser, const std::string& error)> ready);

  // A new page target and a flat session attached to it.
  void open_page(std::function<void(const std::string& target, const std::string& session)> ready);
  void route(const std::string& session, SessionOwner* owner);
  void unroute(const std::string& session);
  // Closes the browser once every command sent before has been answered.
  void shut_down();

  DevTools& devtools() { return devtools_; }
  const Site& site() const { return site_; }
  bool offline() const { return offline_; }

 private:
  Browser() = default;
  void on_event(const std::string& session, const std::string& method,
                const nlohmann::json& params);
  // Each owner once, whatever its sessions.
  std::vector<SessionOwner*> owners() const;

  DevTools devtools_;
  Site site_;
  bool offline_ = true;
  std::map<std::string, SessionOwner*> sessions_;
};

}  // namespace standin::chromium
