#include "shell/web_view_core.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <utility>

namespace kestrav::platform {

// Scripts for the document that wait for its navigations to end. A page whose navigation hangs
// can keep asking: past either bound the leaving document's scripts are dropped, all of them,
// and so are the ones after them until the navigations end.
class HeldScripts {
 public:
  void hold(std::string script) {
    if (dropping_) {
      return;
    }
    if (scripts_.size() == kMaxHeldScripts || script.size() > kMaxHeldScriptBytes - bytes_) {
      clear();
      dropping_ = true;
      return;
    }
    bytes_ += script.size();
    scripts_.push_back(std::move(script));
  }
  std::vector<std::string> take() {
    std::vector<std::string> scripts = std::exchange(scripts_, {});
    clear();
    return scripts;
  }
  void clear() {
    scripts_.clear();
    bytes_ = 0;
    dropping_ = false;
  }

 private:
  std::vector<std::string> scripts_;
  std::size_t bytes_ = 0;
  bool dropping_ = false;
};

// What outlives the view in work queued on the loop and in responders held by other threads.
struct WebViewState {
  WebViewCore* view = nullptr;  // main thread; nullptr once closed
  std::atomic<std::uint64_t> generation{0};
  // Requests waiting for their answers; main thread.
  std::map<std::uint64_t, std::unique_ptr<ResponseSink>> waiting;
  std::uint64_t next_request = 0;
  // Main thread: navigations under way that may replace the document, and the scripts for the
  // document that wait for them.
  std::set<std::uint64_t> navigations;
  HeldScripts held;
};

namespace {

// Main thread: the first answer of a request still waiting goes to its sink; later ones, and
// answers to a request the view's closing answered already, are dropped.
void deliver(WebViewState& state, std::uint64_t id, http::Response response) {
  auto found = state.waiting.find(id);
  if (found == state.waiting.end()) {
    return;
  }
  std::unique_ptr<ResponseSink> sink = std::move(found->second);
  state.waiting.erase(found);
  http::Headers sendable;
  for (const http::Header& header : response.headers) {
    if (sendable_header(header)) {
      sendable.append(header.name, header.value);
    }
  }
  response.headers = std::move(sendable);
  sink->send(std::move(response));
}

// Main thread: each request still waiting gets the plain 500, and its own answer is dropped when
// it comes.
void answer_all_waiting(WebViewState& state) {
  while (!state.waiting.empty()) {
    deliver(state, state.waiting.begin()->first, unanswered_response());
  }
}

// Shared by the copies of one request's responder: the last one to go notices a request left
// unanswered, on whatever thread it goes.
class Ticket {
 public:
  Ticket(PostedTaskLoop& loop, std::shared_ptr<WebViewState> state, std::uint64_t id)
      : loop_(loop), state_(std::move(state)), id_(id) {}
  Ticket(const Ticket&) = delete;
  Ticket& operator=(const Ticket&) = delete;
  ~Ticket() {
    if (!answered_.exchange(true)) {
      loop_.run_on_main_thread(
          [state = state_, id = id_] { deliver(*state, id, unanswered_response()); });
    }
  }

  void answer(http::Response response) {
    if (answered_.exchange(true)) {
      return;
    }
    // An answer made on the spot goes out at once, without a round through the loop.
    loop_.run_in_order([state = state_, id = id_, response = std::move(response)]() mutable {
      deliver(*state, id, std::move(response));
    });
  }

 private:
  PostedTaskLoop& loop_;
  std::shared_ptr<WebViewState> state_;
  const std::uint64_t id_;
  std::atomic<bool> answered_{false};
};

}  // namespace

bool sendable_header(const http::Header& header) {
  constexpr std::string_view kBadInName(" \t\r\n:\0", 6);
  constexpr std::string_view kBadInValue("\r\n\0", 3);
  return !header.name.empty() && header.name.find_first_of(kBadInName) == std::string::npos &&
         header.value.find_first_of(kBadInValue) == std::string::npos;
}

http::Response plain_failure(std::string text) {
  http::Response response = http::text_response(500, std::move(text));
  response.headers.append("Access-Control-Allow-Origin", "*");
  return response;
}

http::Response unanswered_response() {
  return plain_failure("the request was not answered");
}

WebViewCore::WebViewCore(PostedTaskLoop& loop)
    : loop_(loop), state_(std::make_shared<WebViewState>()) {
  state_->view = this;
}

WebViewCore::~WebViewCore() {
  close();
}

void WebViewCore::close() {
  state_->view = nullptr;
  state_->held.clear();
  // Sinks may answer into engine objects that go with the view: each gets its answer now.
  answer_all_waiting(*state_);
}

std::function<WebViewCore*()> WebViewCore::open_view() const {
  return [state = state_] { return state->view; };
}

bool WebViewCore::closed() const {
  return state_->view == nullptr;
}

bool WebViewCore::register_scheme(const std::string& name, SchemeHandler handler) {
  if (std::ranges::find(scheme_names_, name) != scheme_names_.end()) {
    return false;
  }
  if (!closed()) {
    route_scheme(name);
  }
  scheme_names_.push_back(name);
  scheme_handlers_.push_back(std::move(handler));
  return true;
}

void WebViewCore::set_host_message_handler(HostMessageHandler handler) {
  host_message_handler_ = std::move(handler);
}

void WebViewCore::set_host_message_room(HostMessageRoom room) {
  host_message_room_ = std::move(room);
}

bool WebViewCore::host_message_room(std::size_t bytes) {
  return !host_message_room_ || loop_.guard(true, [&] { return host_message_room_(bytes); });
}

void WebViewCore::set_page_load_handler(PageLoadHandler handler) {
  page_load_handler_ = std::move(handler);
}

void WebViewCore::set_navigation_handler(NavigationHandler handler) {
  navigation_handler_ = std::move(handler);
}

void WebViewCore::evaluate_script(std::string script) {
  loop_.post([state = state_, script = std::move(script)] {
    if (state->view != nullptr) {
      state->view->run_script(script);
    }
  });
}

std::uint64_t WebViewCore::document_generation() const {
  return state_->generation.load();
}

void WebViewCore::evaluate_script_in(std::uint64_t generation, std::string script) {
  loop_.post([state = state_, generation, script = std::move(script)]() mutable {
    if (state->view == nullptr || state->generation.load() != generation) {
      return;
    }
    if (!state->navigations.empty()) {
      state->held.hold(std::move(script));
      return;
    }
    state->view->run_script(script);
  });
}

bool WebViewCore::allow_navigation(const std::string& url) {
  return !navigation_handler_ || loop_.guard(true, [&] { return navigation_handler_(url); });
}

void WebViewCore::navigation_started(std::uint64_t id) {
  state_->navigations.insert(id);
}

void WebViewCore::navigation_ended(std::uint64_t id) {
  state_->navigations.erase(id);
  if (!state_->navigations.empty()) {
    return;
  }
  for (const std::string& script : state_->held.take()) {
    if (closed()) {
      return;
    }
    run_script(script);
  }
}

void WebViewCore::document_committed() {
  state_->generation.fetch_add(1);
  // The committed navigation has replaced the document: the others were cancelled by it.
  state_->navigations.clear();
  state_->held.clear();
}

void WebViewCore::document_lost() {
  document_committed();
  answer_all_waiting(*state_);
}

void WebViewCore::report_page_load(PageLoadStage stage, const std::string& url) {
  if (page_load_handler_) {
    loop_.guard([&] { page_load_handler_(stage, url); });
  }
}

void WebViewCore::deliver_host_message(bridge::HostMessage message, std::string sender_url) {
  if (host_message_handler_ && !closed()) {
    loop_.guard([&] { host_message_handler_(std::move(message), std::move(sender_url)); });
  }
}

void WebViewCore::handle_scheme_request(const std::string& scheme, http::Request request,
                                        std::unique_ptr<ResponseSink> sink) {
  const std::uint64_t id = state_->next_request++;
  state_->waiting.emplace(id, std::move(sink));
  auto ticket = std::make_shared<Ticket>(loop_, state_, id);
  auto found = std::ranges::find(scheme_names_, scheme);
  if (found == scheme_names_.end() || closed()) {
    return;  // the ticket goes unanswered: the plain 500
  }
  SchemeHandler& handler = scheme_handlers_[found - scheme_names_.begin()];
  loop_.guard([&] {
    handler(std::move(request),
            [ticket](http::Response response) { ticket->answer(std::move(response)); });
  });
}

}  // namespace kestrav::platform
