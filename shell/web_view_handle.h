#pragma once
// The bridge's reference to one of the shell's web views. It may be held on any thread; the web
// view itself lives on the main thread, which detaches the handle before destroying it.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "bridge/webview_ref.h"
#include "shell/platform.h"

namespace kestrav {

class WebViewHandle : public bridge::WebViewRef {
 public:
  WebViewHandle(std::string label, std::string window_label, platform::WebView& web_view)
      : label_(std::move(label)), window_label_(std::move(window_label)), web_view_(&web_view) {}

  std::string label() const override { return label_; }
  // Window labels never change, so no window lock is needed to read one.
  std::string window_label() const override { return window_label_; }
  bool evaluate_script(std::string script) override;
  std::shared_ptr<bridge::WebViewRef> bind_to_current_document() override;

  bool is_current_document() const override;

  // Only while the main frame still shows the document of that generation.
  bool evaluate_script_in(std::uint64_t generation, std::string script);
  // Whether the main frame still shows that document.
  bool shows(std::uint64_t generation) const;

  // Main thread, before the web view goes: evaluations asked for later are dropped.
  void detach();

 private:
  const std::string label_;
  const std::string window_label_;
  mutable std::mutex mutex_;
  platform::WebView* web_view_;
};

}  // namespace kestrav
