#include "tests/wine/webview/chromium/page_engine.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string_view>
#include <utility>

#include "tests/wine/webview/chromium/base64.h"
#include "tests/wine/webview/chromium/png_frame.h"
#include "tests/wine/webview/dispatcher.h"
#include "tests/wine/webview/runtime_mode.h"
#include "tests/wine/webview/transcript.h"
#include "tests/wine/webview/web_view.h"

namespace standin::chromium {
namespace {

constexpr char kPostBinding[] = "__standinWebViewPost";
constexpr char kCloseBinding[] = "__standinWindowClose";
const nlohmann::json kInterceptEverything = {
    {"patterns", {{{"urlPattern", "*"}, {"requestStage", "Request"}}}}};

// The runtime's page-side object in every frame: window.chrome.webview.postMessage hands the
// message's JSON form to the host. The runtime raises WindowCloseRequested for window.close()
// in the top-level document, where the browser would only log that scripts may not close it.
std::string webview_object_script() {
  return std::string(R"js((() => {
  const post = globalThis.)js") +
         kPostBinding + R"js(;
  const close = globalThis.)js" +
         kCloseBinding + R"js(;
  delete globalThis.)js" +
         kPostBinding + R"js(;
  delete globalThis.)js" +
         kCloseBinding + R"js(;
  if (typeof post !== 'function') return;
  const webview = Object.freeze({
    postMessage(message) {
      const json = JSON.stringify(message);
      if (json === undefined) throw new TypeError('postMessage: the message has no JSON form');
      post(json);
    },
    addEventListener() {},
    removeEventListener() {},
  });
  if (typeof globalThis.chrome !== 'object' || globalThis.chrome === null) {
    Object.defineProperty(globalThis, 'chrome', {value: {}, writable: true, configurable: true});
  }
  Object.defineProperty(globalThis.chrome, 'webview', {value: webview, enumerable: true});
  if (window === window.top) {
    window.close = () => close('');
  }
})();)js";
}

// The body's bytes as the page sent them; postData alone is lossy for bytes that are not UTF-8.
std::optional<std::string> request_body(const nlohmann::json& request) {
  if (request.contains("postDataEntries")) {
    std::string body;
    for (const auto& entry : request["postDataEntries"]) {
      if (const auto bytes = base64_decode(entry.value("bytes", ""))) {
        body += *bytes;
      }
    }
    return body;
  }
  if (request.contains("postData")) {
    return request["postData"].get<std::string>();
  }
  return std::nullopt;
}

}  // namespace

PageEngine::PageEngine(WebView& view, Browser& browser, std::string target, std::string session)
    : view_(view), browser_(browser), target_(std::move(target)), session_(std::move(session)) {
  set_up_session(session_, true);
  // A page's own auto-attach brings its frames and its service workers, not its shared workers.
  devtools().call("Target.setAutoAttach", {{"autoAttach", true},
                                           {"waitForDebuggerOnStart", true},
                                           {"flatten", true},
                                           {"filter", {{{"type", "shared_worker"}}}}});
}

PageEngine::~PageEngine() {
  close();
}

void PageEngine::set_up_session(const std::string& session, bool top) {
  browser_.route(session, this);
  DevTools& tools = devtools();
  tools.call("Runtime.enable", nlohmann::json::object(), session);
  tools.call("Page.enable", nlohmann::json::object(), session);
  // Every request pauses here: the host's filters, the served pages, and the network, which
  // the stand-in keeps out of reach unless told otherwise.
  tools.call("Fetch.enable", kInterceptEverything, session);
  tools.call("Runtime.addBinding", {{"name", kPostBinding}}, session);
  tools.call("Runtime.addBinding", {{"name", kCloseBinding}}, session);
  tools.call("Page.addScriptToEvaluateOnNewDocument", {{"source", webview_object_script()}},
             session);
  for (const std::string& script : scripts_) {
    tools.call("Page.addScriptToEvaluateOnNewDocument", {{"source", script}}, session);
  }
  // Out-of-process frames are targets of their own: each is held at its start until it has
  // the same scripts.
  tools.call("Target.setAutoAttach",
             {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}}, session);
  // With KESTRAV_STANDIN_PAINT=1 the page's frames are painted into the content window, so
  // that the Wine window shows the page; the checks leave it off.
  const wchar_t* paint = _wgetenv(L"KESTRAV_STANDIN_PAINT");
  if (top && paint != nullptr && std::wstring(paint) == L"1") {
    tools.call("Page.startScreencast", {{"format", "png"}}, session);
  }
  if (!top) {
    frame_sessions_.insert(session);
    tools.call("Runtime.runIfWaitingForDebugger", nlohmann::json::object(), session);
  }
}

void PageEngine::navigate(const std::wstring& uri) {
  // Only once the scripts and the interception are in place.
  devtools().after_answers([this, uri] {
    if (!closed_) {
      devtools().call("Page.navigate", {{"url", utf8(uri.c_str())}}, session_);
    }
  });
}

void PageEngine::add_script(const std::string& script, std::function<void(std::string id)> added) {
  scripts_.push_back(script);
  for (const std::string& frame : frame_sessions_) {
    devtools().call("Page.addScriptToEvaluateOnNewDocument", {{"source", script}}, frame);
  }
  devtools().call("Page.addScriptToEvaluateOnNewDocument", {{"source", script}}, session_,
                  [added = std::move(added)](const nlohmann::json& result, const nlohmann::json*) {
                    added(result.value("identifier", ""));
                  });
}

void PageEngine::execute_script(const std::string& script,
                                std::function<void(std::string json)> done) {
  // The runtime runs a script issued after NavigationStarting in the new document, around
  // ContentLoading; the browser would run it in the old one.
  if (leaving_) {
    record({{"event", "script waits for the new document"}});
    waiting_scripts_.emplace_back(script, std::move(done));
    return;
  }
  evaluate(script, std::move(done));
}

void PageEngine::evaluate(const std::string& script, std::function<void(std::string json)> done) {
  devtools().call(
      "Runtime.evaluate",
      {{"expression", script}, {"returnByValue", true}, {"awaitPromise", false}}, session_,
      [done = std::move(done)](const nlohmann::json& result, const nlohmann::json*) {
        const nlohmann::json& value = result.value("result", nlohmann::json::object());
        const bool has_value = value.contains("value") && !result.contains("exceptionDetails");
        done(has_value ? value["value"].dump() : "null");
      });
}

void PageEngine::add_filter(ResourceFilter filter) {
  filters_.push_back(std::move(filter));
}

void PageEngine::apply_setting(const std::string& name, const nlohmann::json& value) {
  if (name == "IsScriptEnabled") {
    devtools().call("Emulation.setScriptExecutionDisabled", {{"value", !value.get<bool>()}},
                    session_);
  } else if (name == "UserAgent") {
    devtools().call("Emulation.setUserAgentOverride", {{"userAgent", value}}, session_);
  }
  // The others concern the browser's own interface (menus, zoom, accelerators, status bar,
  // swipes, devtools), which a headless browser does not have: recorded only.
}

void PageEngine::set_bounds(const RECT& bounds) {
  const long width = bounds.right - bounds.left;
  const long height = bounds.bottom - bounds.top;
  if (width > 0 && height > 0) {
    devtools().call(
        "Emulation.setDeviceMetricsOverride",
        {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}},
        session_);
  }
}

void PageEngine::close() {
  if (closed_) {
    return;
  }
  closed_ = true;
  for (const std::string& frame : frame_sessions_) {
    browser_.unroute(frame);
  }
  for (const auto& [worker, kind] : worker_sessions_) {
    browser_.unroute(worker);
  }
  browser_.unroute(session_);
  devtools().call("Target.closeTarget", {{"targetId", target_}});
  // One web view an environment: its browser goes with it, as the runtime's does once the
  // host has let go of everything.
  browser_.shut_down();
}

void PageEngine::reload() {
  // A hung page's script would keep the browser from leaving it: the runtime replaces a hung
  // renderer, the stand-in ends the script.
  if (hung_) {
    record({{"event", "hung script ended"}});
    devtools().call("Runtime.terminateExecution", nlohmann::json::object(), session_);
  }
  devtools().call("Page.reload", nlohmann::json::object(), session_);
}

void PageEngine::on_popup(const std::string& target) {
  // The host handled the request without a web view of its own, so no window may stay.
  record({{"event", "popup target closed"}});
  devtools().call("Target.closeTarget", {{"targetId", target}});
}

// The events of every session (the page's and its out-of-process frames'), and those that only
// the top-level document's session raises.
using SessionHandler = void (PageEngine::*)(const std::string& session, const nlohmann::json&);
using TopHandler = void (PageEngine::*)(const nlohmann::json&);

void PageEngine::on_event(const std::string& session, const std::string& method,
                          const nlohmann::json& params) {
  static const std::map<std::string_view, SessionHandler> every_session = {
      {"Fetch.requestPaused", &PageEngine::request_paused},
      {"Runtime.bindingCalled", &PageEngine::binding_called},
      {"Runtime.executionContextCreated", &PageEngine::context_created},
      {"Runtime.executionContextDestroyed", &PageEngine::context_destroyed},
      {"Runtime.executionContextsCleared", &PageEngine::contexts_cleared},
      {"Target.attachedToTarget", &PageEngine::target_attached},
      {"Target.detachedFromTarget", &PageEngine::target_detached},
      {"Page.frameNavigated", &PageEngine::frame_navigated},
  };
  static const std::map<std::string_view, TopHandler> top_session = {
      {"Page.navigatedWithinDocument", &PageEngine::navigated_within_document},
      {"Page.screencastFrame", &PageEngine::screencast_frame},
      {"Page.loadEventFired", &PageEngine::load_finished},
      {"Page.frameStoppedLoading", &PageEngine::stopped_loading},
      {"Page.windowOpen", &PageEngine::window_open},
  };
  if (closed_) {
    return;
  }
  if (const auto handler = every_session.find(method); handler != every_session.end()) {
    (this->*handler->second)(session, params);
  } else if (const auto top = top_session.find(method);
             session == session_ && top != top_session.end()) {
    (this->*top->second)(params);
  }
}

void PageEngine::context_created(const std::string& session, const nlohmann::json& params) {
  const nlohmann::json& context = params["context"];
  const nlohmann::json aux = context.value("auxData", nlohmann::json::object());
  contexts_[{session, context.value("id", 0LL)}] = aux.value("frameId", "");
}

void PageEngine::context_destroyed(const std::string& session, const nlohmann::json& params) {
  contexts_.erase({session, params.value("executionContextId", 0LL)});
}

void PageEngine::contexts_cleared(const std::string& session, const nlohmann::json&) {
  std::erase_if(contexts_, [&](const auto& entry) { return entry.first.first == session; });
}

void PageEngine::target_attached(const std::string&, const nlohmann::json& params) {
  const std::string child = params.value("sessionId", "");
  const std::string type = params["targetInfo"].value("type", "");
  if (type == "iframe") {
    frame_targets_.insert(params["targetInfo"].value("targetId", ""));
    record({{"event", "frame target attached"}, {"uri", params["targetInfo"].value("url", "")}});
    set_up_session(child, false);
    return;
  }
  // A worker's requests (its own script's among them) are held at its start until they pause
  // here too, so that the host's filters for the worker's kind see them.
  if (type == "service_worker" || type == "shared_worker") {
    record({{"event", "worker target attached"},
            {"type", type},
            {"uri", params["targetInfo"].value("url", "")}});
    worker_sessions_[child] = type == "service_worker"
                                  ? COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_SERVICE_WORKER
                                  : COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_SHARED_WORKER;
    browser_.route(child, this);
    devtools().call("Fetch.enable", kInterceptEverything, child);
  }
  devtools().call("Runtime.runIfWaitingForDebugger", nlohmann::json::object(), child);
}

void PageEngine::target_detached(const std::string&, const nlohmann::json& params) {
  // The page's own interception stays as it is when a frame comes back to the page's process:
  // setting it anew would not take that frame's requests, and Fetch.disable would let the
  // page's through meanwhile (docs/windows.md).
  const std::string child = params.value("sessionId", "");
  worker_sessions_.erase(child);
  frame_sessions_.erase(child);
  browser_.unroute(child);
}

void PageEngine::navigated_within_document(const nlohmann::json& params) {
  if (params.value("frameId", "") == target_) {
    view_.source_changed(utf16(params.value("url", "")));
  }
}

void PageEngine::screencast_frame(const nlohmann::json& params) {
  devtools().call("Page.screencastFrameAck", {{"sessionId", params.value("sessionId", 0)}},
                  session_);
  Frame frame;
  if (const auto png = base64_decode(params.value("data", "")); png && decode_png(*png, frame)) {
    view_.show_frame(frame.width, frame.height, std::move(frame.bgra));
  }
}

void PageEngine::window_open(const nlohmann::json& params) {
  view_.new_window_requested(params.value("url", ""));
}

void PageEngine::on_target_crashed(const std::string& target, const std::string& status) {
  if (closed_) {
    return;
  }
  const COREWEBVIEW2_PROCESS_FAILED_REASON reason =
      status == "killed"    ? COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED
      : status == "oom"     ? COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY
      : status == "crashed" ? COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED
                            : COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED;
  if (frame_targets_.contains(target)) {
    record({{"event", "frame renderer gone"}, {"status", status}});
    view_.process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED, reason);
    return;
  }
  if (target != target_) {
    return;
  }
  // The document went with its renderer, and what waited for it; the browser keeps the target
  // on its crashed page until the host reloads.
  record({{"event", "page crashed"}, {"status", status}});
  leaving_ = false;
  waiting_scripts_.clear();
  probe_waiting_ = false;
  hung_ = false;
  view_.process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, reason);
}

void PageEngine::on_browser_gone() {
  if (!closed_) {
    record({{"event", "browser gone"}});
    view_.browser_exited();
  }
}

void PageEngine::watch_responsiveness() {
  if (!watching_) {
    watching_ = true;
    probe();
  }
}

void PageEngine::probe() {
  // The runtime tells after a few seconds without an answer, and again every few seconds while
  // it lasts.
  constexpr ULONGLONG kUnresponsiveAfterMs = 3000;
  constexpr ULONGLONG kTellAgainAfterMs = 3000;
  post_after(500, [this, alive = std::weak_ptr<char>(lifetime_)] {
    if (alive.expired() || closed_) {
      return;
    }
    const ULONGLONG now = GetTickCount64();
    if (!probe_waiting_) {
      probe_waiting_ = true;
      probe_sent_ = now;
      devtools().call("Runtime.evaluate", {{"expression", "0"}}, session_,
                      [this, alive = std::weak_ptr<char>(lifetime_)](const nlohmann::json&,
                                                                     const nlohmann::json*) {
                        if (alive.expired()) {
                          return;
                        }
                        probe_waiting_ = false;
                        if (std::exchange(hung_, false)) {
                          record({{"event", "page answers again"}});
                        }
                      });
    } else if (now - probe_sent_ >= kUnresponsiveAfterMs &&
               (!hung_ || now - told_unresponsive_ >= kTellAgainAfterMs)) {
      hung_ = true;
      told_unresponsive_ = now;
      view_.process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE,
                           COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE);
    }
    probe();
  });
}

void PageEngine::frame_navigated(const std::string& session, const nlohmann::json& params) {
  const nlohmann::json& frame = params["frame"];
  frame_origins_[frame.value("id", "")] = frame.value("securityOrigin", "");
  frame_addresses_[frame.value("id", "")] = frame.value("url", "") + frame.value("urlFragment", "");
  if (session != session_ || frame.contains("parentId")) {
    return;
  }
  // An error page stands for the address that could not be reached.
  document_failed_ = frame.contains("unreachableUrl");
  const std::string address = document_failed_
                                  ? frame.value("unreachableUrl", "")
                                  : frame.value("url", "") + frame.value("urlFragment", "");
  document_ = utf16(address);
  leaving_ = false;
  view_.content_loading(document_);
  run_waiting_scripts("script run in the new document");
}

void PageEngine::stopped_loading(const nlohmann::json& params) {
  if (params.value("frameId", "") != target_ || !leaving_) {
    return;
  }
  // The navigation ended without a document of its own (a 204 answer, a download): the old
  // document stays, and the runtime still ends the navigation.
  leaving_ = false;
  run_waiting_scripts("script run in the document that stayed");
  view_.navigation_completed(false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
}

void PageEngine::run_waiting_scripts(const char* where) {
  for (auto& [script, done] : std::exchange(waiting_scripts_, {})) {
    record({{"event", where}, {"uri", utf8(document_.c_str())}, {"script", script}});
    evaluate(script, std::move(done));
  }
}

void PageEngine::load_finished(const nlohmann::json&) {
  view_.navigation_completed(!document_failed_);
  watch_responsiveness();
  const wchar_t* screenshot = _wgetenv(L"KESTRAV_STANDIN_SCREENSHOT");
  if (screenshot == nullptr) {
    return;
  }
  devtools().call(
      "Page.captureScreenshot", {{"format", "png"}}, session_,
      [path = std::wstring(screenshot)](const nlohmann::json& result, const nlohmann::json*) {
        const auto png = base64_decode(result.value("data", ""));
        std::FILE* out = png ? _wfopen(path.c_str(), L"wb") : nullptr;
        if (out != nullptr) {
          std::fwrite(png->data(), 1, png->size(), out);
          std::fclose(out);
          record({{"event", "screenshot saved"}, {"bytes", png->size()}});
        }
      });
}

void PageEngine::binding_called(const std::string& session, const nlohmann::json& params) {
  const std::string name = params.value("name", "");
  const auto context = contexts_.find({session, params.value("executionContextId", 0LL)});
  // Only the top-level document's messages reach WebMessageReceived; a frame's go to its own
  // frame object, which the host does not ask for.
  const bool top_document =
      session == session_ && context != contexts_.end() && context->second == target_;
  if (!top_document && name == kPostBinding && context != contexts_.end() &&
      runtime_mode("frame-messages-at-top")) {
    // A runtime that raises the top-level event for a frame's message, with the frame's
    // document as its source: the host must judge it by that source.
    const std::string& source = frame_addresses_[context->second];
    record({{"event", "frame message raised at the top"}, {"source", source}});
    view_.message_received(utf16(source), params.value("payload", "null"));
    return;
  }
  if (!top_document) {
    record({{"event", "frame message dropped"}, {"binding", name}});
    return;
  }
  if (name == kPostBinding) {
    view_.message_received(document_, params.value("payload", "null"));
  } else if (name == kCloseBinding) {
    view_.close_requested();
  }
}

void PageEngine::request_paused(const std::string& session, const nlohmann::json& params) {
  const std::string request_id = params.value("requestId", "");
  const nlohmann::json& request = params["request"];
  const std::string uri = request.value("url", "") + request.value("urlFragment", "");
  const std::string type = params.value("resourceType", "");
  // The top-level document's navigations ask the host first; a cancelled one goes nowhere and
  // the current document stays.
  if (session == session_ && type == "Document" && params.value("frameId", "") == target_) {
    if (!view_.navigation_starting(utf16(uri), params.contains("redirectedRequestId"))) {
      devtools().call("Fetch.failRequest", {{"requestId", request_id}, {"errorReason", "Aborted"}},
                      session);
      view_.navigation_completed(false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
      return;
    }
    leaving_ = true;
  }
  const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context = resource_context(type);
  const auto worker = worker_sessions_.find(session);
  const COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS source =
      worker != worker_sessions_.end() ? worker->second
                                       : COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT;
  // Out-of-process frames are cross-site; a frame in the page's process may still be of another
  // origin.
  const auto origin = frame_origins_.find(params.value("frameId", ""));
  const bool cross_origin_frame =
      worker == worker_sessions_.end() &&
      (session != session_ ||
       (origin != frame_origins_.end() && origin->second != frame_origins_[target_]));
  const std::string method = request.value("method", "GET");
  const nlohmann::json header_object = request.value("headers", nlohmann::json::object());
  const bool preflight =
      method == "OPTIONS" && header_object.contains("Access-Control-Request-Method");
  if (preflight) {
    preflighted_.insert(uri);
  }
  // The POST after a preflight, as runtimes users report treat it: held for good, or handed to
  // the host without its body.
  const bool after_preflight = method == "POST" && preflighted_.contains(uri);
  if (after_preflight && runtime_mode("preflight-left-pending")) {
    record({{"event", "request held after its preflight"}, {"uri", uri}});
    return;
  }
  if ((preflight && runtime_mode("preflight-not-raised")) ||
      !any_filter_matches(filters_, uri, context, {source, cross_origin_frame})) {
    after_host(session, params);
    return;
  }
  HeaderList headers;
  const bool without_origin = runtime_mode("no-origin-header");
  for (auto header = header_object.begin(); header != header_object.end(); ++header) {
    if (without_origin && header.key() == "Origin") {
      continue;
    }
    const std::string value = header->is_string() ? header->get<std::string>() : "";
    headers.emplace_back(utf16(header.key()), utf16(value));
  }
  const std::optional<std::string> body =
      after_preflight && runtime_mode("body-withheld") ? std::nullopt : request_body(request);
  if (worker != worker_sessions_.end()) {
    // What the runtime hands the host of a request a worker issues again for its page.
    record({{"event", "worker request"},
            {"source_kind", static_cast<unsigned>(source)},
            {"method", method},
            {"uri", uri},
            {"origin", header_object.value("Origin", nlohmann::json())},
            {"body", body ? nlohmann::json(*body) : nlohmann::json()}});
  }
  auto host_request = make_object<Request>(view_.next_request_id(), utf16(method), utf16(uri),
                                           std::move(headers), body.value_or(""), body.has_value());
  // `this` outlives the request: an answer after close() finds the engine closed and is dropped.
  view_.resource_requested(
      std::move(host_request), context, RequestFaults{},
      [this, session, params, request_id](RequestEnd how, const Response* response) {
        if (closed_) {
          return;
        }
        if (how == RequestEnd::answered && response != nullptr) {
          fulfill(session, request_id, response->status(), response->reason(), response->headers(),
                  response->body());
        } else {
          // No answer from the host: the request goes on as if nothing had filtered it.
          after_host(session, params);
        }
      });
}

void PageEngine::after_host(const std::string& session, const nlohmann::json& params) {
  const std::string request_id = params.value("requestId", "");
  const nlohmann::json& request = params["request"];
  const std::string method = request.value("method", "GET");
  if (const auto answer = browser_.site().answer(method, request.value("url", ""),
                                                 request_body(request).value_or(""))) {
    if (answer->delay_ms == 0) {
      fulfill(session, request_id, answer->status, {}, answer->headers, answer->body);
      return;
    }
    post_after(answer->delay_ms,
               [this, alive = std::weak_ptr<char>(lifetime_), session, request_id, answer] {
                 if (!alive.expired() && !closed_) {
                   fulfill(session, request_id, answer->status, {}, answer->headers, answer->body);
                 }
               });
  } else if (browser_.offline()) {
    record({{"event", "request kept off the network"}, {"uri", request.value("url", "")}});
    devtools().call("Fetch.failRequest",
                    {{"requestId", request_id}, {"errorReason", "NameNotResolved"}}, session);
  } else {
    devtools().call("Fetch.continueRequest", {{"requestId", request_id}}, session);
  }
}

void PageEngine::fulfill(const std::string& session, const std::string& request, int status,
                         const std::string& reason,
                         const std::vector<std::pair<std::string, std::string>>& headers,
                         const std::string& body) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [name, value] : headers) {
    list.push_back({{"name", name}, {"value", value}});
  }
  nlohmann::json params = {{"requestId", request},
                           {"responseCode", status},
                           {"responseHeaders", list},
                           {"body", base64_encode(body)}};
  if (!reason.empty()) {
    params["responsePhrase"] = reason;
  }
  devtools().call("Fetch.fulfillRequest", std::move(params), session,
                  [request](const nlohmann::json&, const nlohmann::json* error) {
                    if (error != nullptr) {
                      // The page let go of the request meanwhile.
                      record({{"event", "answer not delivered"}, {"error", *error}});
                    }
                  });
}

}  // namespace standin::chromium
