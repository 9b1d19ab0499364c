#pragma once
// A web view that records the scripts it is asked to evaluate.

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "bridge/webview_ref.h"

namespace kestrav::bridge::testing {

class RecordingWebView : public WebViewRef {
 public:
  explicit RecordingWebView(std::string label = "main", std::string window_label = "main")
      : label_(std::move(label)), window_label_(std::move(window_label)) {}

  std::string label() const override { return label_; }
  std::string window_label() const override { return window_label_; }
  bool evaluate_script(std::string script) override {
    if (gone) {
      return false;
    }
    std::lock_guard lock(mutex_);
    scripts_.push_back(std::move(script));
    return true;
  }

  bool is_current_document() const override { return !replaced; }

  std::atomic<bool> gone = false;      // its page is gone: nothing can be requested
  std::atomic<bool> replaced = false;  // shows another document than the one that asked

  std::vector<std::string> scripts() const {
    std::lock_guard lock(mutex_);
    return scripts_;
  }

 private:
  std::string label_;
  std::string window_label_;
  mutable std::mutex mutex_;
  std::vector<std::string> scripts_;
};

}  // namespace kestrav::bridge::testing
