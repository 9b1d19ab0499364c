#include "tests/wine/webview/page.h"

#include <cstdlib>
#include <fstream>
#include <regex>

#include "tests/wine/webview/dispatcher.h"
#include "tests/wine/webview/transcript.h"
#include "tests/wine/webview/web_view.h"

namespace standin {
namespace {

nlohmann::json read_scenario() {
  const wchar_t* path = _wgetenv(L"KESTRAV_STANDIN_SCENARIO");
  if (path == nullptr) {
    return nlohmann::json::array();
  }
  std::ifstream file(path, std::ios::binary);
  nlohmann::json steps = nlohmann::json::parse(file, nullptr, false);
  if (!steps.is_array()) {
    record({{"error", "the scenario is not a JSON array"}});
    return nlohmann::json::array();
  }
  return steps;
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

struct Progress {
  bool started = false;
  nlohmann::json steps = nlohmann::json::array();
  std::size_t index = 0;
  bool awaiting_script = false;
  bool awaiting_document = false;
  std::string capture_pattern;
  std::string capture;
};

Progress& progress() {
  static Progress shared;
  return shared;
}

COREWEBVIEW2_PROCESS_FAILED_REASON failure_reason(const std::string& name) {
  if (name == "terminated") {
    return COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED;
  }
  if (name == "out_of_memory") {
    return COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY;
  }
  if (name == "unexpected") {
    return COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED;
  }
  return COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED;
}

}  // namespace

Page::Page(WebView& view) : view_(view) {}

void Page::start() {
  Progress& state = progress();
  if (!state.started) {
    state.started = true;
    state.steps = read_scenario();
    next();
  } else {
    document_loaded();
  }
}

void Page::document_loaded() {
  if (std::exchange(progress().awaiting_document, false)) {
    next();
  }
}

void Page::next() {
  view_.later([this] {
    Progress& state = progress();
    if (state.index >= state.steps.size()) {
      return;
    }
    const nlohmann::json step = state.steps[state.index];
    record({{"step", state.index}, {"do", step.value("do", "")}});
    ++state.index;
    run(step);
  });
}

void Page::run(const nlohmann::json& step) {
  const std::string what = step.value("do", "");
  const bool wait = step.value("wait", true);
  if (what == "request") {
    std::vector<std::pair<std::string, std::string>> headers;
    for (const auto& header : step.value("headers", nlohmann::json::array())) {
      headers.emplace_back(fill(header.at(0)), fill(header.at(1)));
    }
    const bool has_body = step.contains("body") && step["body"].is_string();
    std::string body = has_body ? fill(step["body"]) : std::string();
    const RequestFaults faults{step.value("abandon", false), step.value("deferral_fails", false),
                               step.value("read_fails_after", -1L),
                               step.value("put_response_fails", false),
                               step.value("response_creation_fails", false)};
    if (faults.response_creation_fails) {
      fail_next_response_creation();
    }
    view_.request(fill(step.value("method", "GET")), fill(step.at("uri")), headers,
                  has_body ? &body : nullptr, faults, [this, wait] {
                    if (wait) {
                      next();
                    }
                  });
    if (!wait) {
      next();
    }
  } else if (what == "message") {
    progress().awaiting_script = wait;
    progress().capture_pattern = step.value("capture", "");
    view_.post_message(fill(step.at("text")));
    if (!wait) {
      next();
    }
  } else if (what == "new_document") {
    view_.load(utf16(fill(step.at("uri"))), [this] { next(); });
  } else if (what == "navigation_starting") {
    // A navigation's events one step at a time, for what the host does in between.
    view_.navigation_starting(utf16(fill(step.at("uri"))), step.value("redirected", false));
    next();
  } else if (what == "content_loading") {
    view_.content_loading(utf16(fill(step.at("uri"))));
    next();
  } else if (what == "navigation_completed") {
    view_.navigation_completed(step.value("success", true));
    next();
  } else if (what == "new_window") {
    view_.new_window_requested(fill(step.at("uri")));
    next();
  } else if (what == "window_close") {
    view_.close_requested();
    next();
  } else if (what == "drop_targets") {
    view_.record_drop_targets();
    next();
  } else if (what == "move_main_window") {
    view_.move_top_window();
    next();
  } else if (what == "close_main_window") {
    view_.close_top_window();
  } else if (what == "render_process_exited" || what == "browser_process_exited" ||
             (what == "dialog" && step.value("wait", false))) {
    // Goes on once the host has a new document; nothing goes on while it has none.
    progress().awaiting_document = wait;
    if (what == "render_process_exited") {
      view_.process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
                           failure_reason(step.value("reason", "crashed")));
    } else if (what == "browser_process_exited") {
      view_.browser_exited();
    } else {
      record({{"event", "recovery dialogs"},
              {"dialogs", view_.recovery_dialogs(step.value("press", ""))}});
      if (step.contains("key")) {
        view_.press_key(step.value("key", ""));
      }
    }
    if (!wait) {
      next();
    }
  } else if (what == "frame_render_process_exited") {
    view_.process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED,
                         COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED);
    next();
  } else if (what == "render_process_unresponsive") {
    view_.process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE,
                         COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE);
    next();
  } else if (what == "dialog") {
    record({{"event", "recovery dialogs"},
            {"dialogs", view_.recovery_dialogs(step.value("press", ""))}});
    if (step.contains("key")) {
      view_.press_key(step.value("key", ""));
    }
    next();
  } else {
    record({{"error", "unknown step " + what}});
  }
}

void Page::script_evaluated(const std::string& script) {
  Progress& state = progress();
  if (!state.awaiting_script) {
    return;
  }
  if (!state.capture_pattern.empty()) {
    std::smatch found;
    if (!std::regex_search(script, found, std::regex(state.capture_pattern))) {
      return;
    }
    state.capture = found[1];
  }
  state.awaiting_script = false;
  next();
}

std::string Page::fill(std::string text) const {
  static const std::regex key_pattern(
      R"re(__KESTRAV_INVOKE_KEY__ = JSON\.parse\('"([^"']{20})"'\))re");
  for (const std::string& script : view_.scripts()) {
    std::smatch found;
    if (std::regex_search(script, found, key_pattern)) {
      replace_all(text, "{key}", found[1]);
      break;
    }
  }
  replace_all(text, "{capture}", progress().capture);
  return text;
}

}  // namespace standin
