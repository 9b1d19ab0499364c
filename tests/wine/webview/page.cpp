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

}  // namespace

Page::Page(WebView& view) : view_(view) {}

void Page::start() {
  steps_ = read_scenario();
  next();
}

void Page::next() {
  view_.later([this] {
    if (index_ >= steps_.size()) {
      return;
    }
    const nlohmann::json& step = steps_[index_];
    record({{"step", index_}, {"do", step.value("do", "")}});
    ++index_;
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
    awaiting_script_ = wait;
    capture_pattern_ = step.value("capture", "");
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
  } else {
    record({{"error", "unknown step " + what}});
  }
}

void Page::script_evaluated(const std::string& script) {
  if (!awaiting_script_) {
    return;
  }
  if (!capture_pattern_.empty()) {
    std::smatch found;
    if (!std::regex_search(script, found, std::regex(capture_pattern_))) {
      return;
    }
    capture_ = found[1];
  }
  awaiting_script_ = false;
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
  replace_all(text, "{capture}", capture_);
  return text;
}

}  // namespace standin
