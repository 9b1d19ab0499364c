#pragma once
// What every backend's web view shares: the shell's handlers, the schemes, whether the view is
// still there, which document its main frame shows, scripts meant for one document only, and
// scheme requests answered exactly once. A backend derives from it and supplies the engine's side.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/http.h"
#include "shell/platform.h"
#include "shell/posted_tasks.h"

namespace kestrav::platform {

struct WebViewState;

// How much a view keeps of the scripts that wait for a navigation (see navigation_started).
inline constexpr std::size_t kMaxHeldScripts = 4096;
inline constexpr std::size_t kMaxHeldScriptBytes = std::size_t{32} * 1024 * 1024;

// The engine's end of one scheme request.
class ResponseSink {
 public:
  virtual ~ResponseSink() = default;
  // Main thread, exactly once for every request handed to the core, headers already sendable.
  virtual void send(http::Response response) = 0;
};

// Whether the engine can take the header as it is: a name or value that could end its line early,
// or a name that is empty or holds a space or colon, could add headers of its own.
bool sendable_header(const http::Header& header);

// The plain 500 of a request the shell could not answer as asked, saying why; readable by any page.
http::Response plain_failure(std::string text);

// The plain 500 answer of a request that no handler answered: its responder was dropped, or the
// web view closed first.
http::Response unanswered_response();

class WebViewCore : public WebView {
 public:
  bool register_scheme(const std::string& name, SchemeHandler handler) final;
  void set_host_message_handler(HostMessageHandler handler) final;
  void set_host_message_room(HostMessageRoom room) final;
  void set_page_load_handler(PageLoadHandler handler) final;
  void set_navigation_handler(NavigationHandler handler) final;
  void evaluate_script(std::string script) final;
  std::uint64_t document_generation() const final;
  void evaluate_script_in(std::uint64_t generation, std::string script) final;

 protected:
  explicit WebViewCore(PostedTaskLoop& loop);
  // Closes the view, if the backend has not.
  ~WebViewCore() override;

  // Main thread, once the engine's view is gone (the page closed it, or its window went): scripts
  // still waiting and asked for later are dropped, and every request still waiting for its answer
  // gets the plain 500.
  void close();
  bool closed() const;

  // Engine events, main thread. Each runs the shell's handler inside the loop's failure guard.
  // Whether the view may leave for `url`: true without a handler, and after a failure.
  bool allow_navigation(const std::string& url);
  bool has_navigation_handler() const { return static_cast<bool>(navigation_handler_); }
  // For an engine that runs a script issued during a navigation in the document it loads: from
  // the start of navigation `id` (one not cancelled) until every such navigation has ended,
  // scripts for the current document wait. A commit drops them; navigations that end without one
  // (a 204, a download, a failure) leave the document current, and the scripts run then, unless
  // more waited than kMaxHeldScripts or kMaxHeldScriptBytes allow: then none of them runs.
  void navigation_started(std::uint64_t id);
  void navigation_ended(std::uint64_t id);
  // The main frame shows a new document from now on: called before the page-load handler hears
  // of it, so that evaluations still waiting for the old document are dropped.
  void document_committed();
  // The main frame's document went with its renderer, or with the engine's browser process:
  // what a commit drops is dropped, and every request it left waiting gets the plain 500 now, so
  // that no answer reaches the document that replaces it. The view stays open.
  void document_lost();
  void report_page_load(PageLoadStage stage, const std::string& url);
  bool has_page_load_handler() const { return static_cast<bool>(page_load_handler_); }
  void deliver_host_message(bridge::HostMessage message, std::string sender_url);
  bool has_host_message_handler() const { return static_cast<bool>(host_message_handler_); }
  // Whether a posted text of at least `bytes` is worth reading out of the engine; true without a
  // room set, and after a failure.
  bool host_message_room(std::size_t bytes);

  const std::vector<std::string>& scheme_names() const { return scheme_names_; }
  // Hands the request to the handler of `scheme` (one of scheme_names()). Its answer reaches
  // `sink` exactly once on the main thread, made sendable; a responder dropped unanswered, or a
  // view closed first, gives the plain 500.
  void handle_scheme_request(const std::string& scheme, http::Request request,
                             std::unique_ptr<ResponseSink> sink);

  PostedTaskLoop& loop() const { return loop_; }
  // For engine callbacks that may come after the view closed, or went: gives the view while it
  // is open, else nullptr. Main thread.
  std::function<WebViewCore*()> open_view() const;

 private:
  // Main thread, while the view is open.
  virtual void run_script(const std::string& script) = 0;
  // Main thread: the engine is to route `name` to this view. A failure is thrown and leaves the
  // scheme unregistered.
  virtual void route_scheme(const std::string& name) { static_cast<void>(name); }

  PostedTaskLoop& loop_;
  std::shared_ptr<WebViewState> state_;
  std::vector<std::string> scheme_names_;
  std::vector<SchemeHandler> scheme_handlers_;
  HostMessageHandler host_message_handler_;
  HostMessageRoom host_message_room_;
  PageLoadHandler page_load_handler_;
  NavigationHandler navigation_handler_;
};

}  // namespace kestrav::platform
