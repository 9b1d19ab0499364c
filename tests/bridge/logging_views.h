#pragma once
// Web views by label that log every script they are asked to evaluate, as (label, script), into
// one list in request order.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/webview_ref.h"

namespace kestrav::bridge::testing {

using ScriptLog = std::vector<std::pair<std::string, std::string>>;

class LoggingView : public WebViewRef {
 public:
  LoggingView(std::string label, ScriptLog& log, std::mutex& mutex)
      : label_(std::move(label)), log_(log), mutex_(mutex) {}

  std::string label() const override { return label_; }
  std::string window_label() const override { return label_; }
  bool evaluate_script(std::string script) override {
    std::lock_guard lock(mutex_);
    if (gone) {
      return false;
    }
    log_.emplace_back(label_, std::move(script));
    return true;
  }

  bool gone = false;  // its page is gone: nothing can be requested any more

 private:
  std::string label_;
  ScriptLog& log_;
  std::mutex& mutex_;
};

// One view per label, made on first use.
class LoggingViews {
 public:
  explicit LoggingViews(ScriptLog& log) : log_(log) {}

  const std::shared_ptr<LoggingView>& operator()(std::string_view label) {
    std::lock_guard lock(views_mutex_);
    auto found = views_.find(label);
    if (found == views_.end()) {
      found = views_
                  .emplace(std::string(label),
                           std::make_shared<LoggingView>(std::string(label), log_, log_mutex_))
                  .first;
    }
    return found->second;
  }

 private:
  ScriptLog& log_;
  std::mutex log_mutex_;
  std::mutex views_mutex_;
  std::map<std::string, std::shared_ptr<LoggingView>, std::less<>> views_;
};

}  // namespace kestrav::bridge::testing
