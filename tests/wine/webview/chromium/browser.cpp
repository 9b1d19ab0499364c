#include "tests/wine/webview/chromium/browser.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/wine/webview/dispatcher.h"
#include "tests/wine/webview/transcript.h"

namespace standin::chromium {

void Browser::start(BrowserOptions options,
                    std::function<void(Browser* browser, const std::string& error)> ready) {
  std::thread([options = std::move(options), ready = std::move(ready)] {
    auto* browser = new Browser();  // for the life of the process: its reader posts to it
    const wchar_t* offline = _wgetenv(L"KESTRAV_STANDIN_OFFLINE");
    browser->offline_ = offline == nullptr || std::wstring(offline) != L"0";
    browser->site_ = Site::load();
    Endpoint endpoint;
    std::wstring endpoint_file;
    std::string error;
    bool started = start_browser(options, endpoint_file, endpoint, error);
    browser->devtools_.set_lost_handler([browser] {
      for (SessionOwner* owner : browser->owners()) {
        owner->on_browser_gone();
      }
    });
    // A browser that has just written its endpoint may not take connections at once: the
    // endpoint is read again and the connection tried again for a while.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    int attempts = 0;
    while (started) {
      ++attempts;
      if (browser->devtools_.open(
              endpoint.port, endpoint.path,
              [browser](const std::string& session, const std::string& method,
                        const nlohmann::json& params) {
                browser->on_event(session, method, params);
              },
              error)) {
        break;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        started = false;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      read_endpoint(endpoint_file, endpoint);
    }
    if (attempts > 1) {
      record({{"event", "browser connection retried"}, {"attempts", attempts}});
    }
    post([browser, started, error, ready] {
      if (!started) {
        ready(nullptr, error);
        return;
      }
      // Popups are told as new targets with the page that opened them.
      browser->devtools_.call("Target.setDiscoverTargets", {{"discover", true}});
      ready(browser, {});
    });
  }).detach();
}

void Browser::open_page(
    std::function<void(const std::string& target, const std::string& session)> ready) {
  devtools_.call("Target.createTarget", {{"url", "about:blank"}}, {},
                 [this, ready](const nlohmann::json& result, const nlohmann::json* error) {
                   if (error != nullptr) {
                     record({{"event", "page not made"}, {"error", *error}});
                     return;
                   }
                   const std::string target = result.value("targetId", "");
                   devtools_.call(
                       "Target.attachToTarget", {{"targetId", target}, {"flatten", true}}, {},
                       [target, ready](const nlohmann::json& attached, const nlohmann::json*) {
                         ready(target, attached.value("sessionId", ""));
                       });
                 });
}

void Browser::route(const std::string& session, SessionOwner* owner) {
  sessions_[session] = owner;
}

void Browser::unroute(const std::string& session) {
  sessions_.erase(session);
}

std::vector<SessionOwner*> Browser::owners() const {
  std::vector<SessionOwner*> unique;
  for (const auto& [session, owner] : sessions_) {
    if (std::find(unique.begin(), unique.end(), owner) == unique.end()) {
      unique.push_back(owner);
    }
  }
  return unique;
}

void Browser::on_event(const std::string& session, const std::string& method,
                       const nlohmann::json& params) {
  if (session.empty() && method == "Target.targetCrashed") {
    for (SessionOwner* owner : owners()) {
      owner->on_target_crashed(params.value("targetId", ""), params.value("status", ""));
    }
    return;
  }
  if (session.empty()) {
    // The shared workers the browser starts (they belong to no page): one web view a browser,
    // so they are its.
    if (method == "Target.attachedToTarget") {
      for (SessionOwner* owner : owners()) {
        owner->on_event(session, method, params);
      }
      return;
    }
    if (method == "Target.targetCreated") {
      const nlohmann::json& info = params["targetInfo"];
      const std::string opener = info.value("openerId", "");
      if (info.value("type", "") != "page" || opener.empty()) {
        return;
      }
      for (const auto& [name, owner] : sessions_) {
        if (owner->target() == opener) {
          owner->on_popup(info.value("targetId", ""));
          return;
        }
      }
    }
    return;
  }
  if (const auto owner = sessions_.find(session); owner != sessions_.end()) {
    owner->second->on_event(session, method, params);
  }
}

void Browser::shut_down() {
  devtools_.after_answers([this] {
    devtools_.call("Browser.close", nlohmann::json::object());
    devtools_.after_answers([this] { devtools_.close(); });
  });
}

}  // namespace standin::chromium
