#include "shell/web_view_handle.h"

namespace kestrav {

void WebViewHandle::evaluate_script(std::string script) {
  // The backend only queues the script for the main thread, so holding the lock is brief.
  std::lock_guard lock(mutex_);
  if (web_view_ != nullptr) {
    web_view_->evaluate_script(std::move(script));
  }
}

void WebViewHandle::detach() {
  std::lock_guard lock(mutex_);
  web_view_ = nullptr;
}

}  // namespace kestrav
