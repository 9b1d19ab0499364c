#include "shell/web_view_handle.h"

namespace kestrav {
namespace {

// The handle bound to one document of its web view.
class DocumentView : public bridge::WebViewRef {
 public:
  DocumentView(std::shared_ptr<WebViewHandle> handle, std::uint64_t generation)
      : handle_(std::move(handle)), generation_(generation) {}

  std::string label() const override { return handle_->label(); }
  std::string window_label() const override { return handle_->window_label(); }
  bool evaluate_script(std::string script) override {
    return handle_->evaluate_script_in(generation_, std::move(script));
  }
  std::shared_ptr<bridge::WebViewRef> bind_to_current_document() override {
    return handle_->bind_to_current_document();
  }
  bool is_current_document() const override { return handle_->shows(generation_); }

 private:
  std::shared_ptr<WebViewHandle> handle_;
  std::uint64_t generation_;
};

}  // namespace

bool WebViewHandle::evaluate_script(std::string script) {
  // The backend only queues the script for the main thread, so holding the lock is brief.
  std::lock_guard lock(mutex_);
  if (web_view_ == nullptr) {
    return false;
  }
  web_view_->evaluate_script(std::move(script));
  return true;
}

bool WebViewHandle::evaluate_script_in(std::uint64_t generation, std::string script) {
  std::lock_guard lock(mutex_);
  if (web_view_ == nullptr || web_view_->document_generation() != generation) {
    return false;
  }
  web_view_->evaluate_script_in(generation, std::move(script));
  return true;
}

bool WebViewHandle::is_current_document() const {
  std::lock_guard lock(mutex_);
  return web_view_ != nullptr;
}

bool WebViewHandle::shows(std::uint64_t generation) const {
  std::lock_guard lock(mutex_);
  return web_view_ != nullptr && web_view_->document_generation() == generation;
}

std::shared_ptr<bridge::WebViewRef> WebViewHandle::bind_to_current_document() {
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    if (web_view_ != nullptr) {
      generation = web_view_->document_generation();
    }
  }
  return std::make_shared<DocumentView>(std::static_pointer_cast<WebViewHandle>(shared_from_this()),
                                        generation);
}

void WebViewHandle::detach() {
  std::lock_guard lock(mutex_);
  web_view_ = nullptr;
}

}  // namespace kestrav
