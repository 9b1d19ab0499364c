#pragma once
// What the bridge needs of a web view. The shell's web views implement it; the bridge never sees
// the platform behind it.

#include <memory>
#include <string>

namespace kestrav::bridge {

class WebViewRef : public std::enable_shared_from_this<WebViewRef> {
 public:
  virtual ~WebViewRef() = default;

  virtual std::string label() const = 0;
  // Label of the window that holds the web view. Implementations that guard the window with a
  // lock take it here; callers may hold the access table's lock, never the other way round.
  virtual std::string window_label() const = 0;
  // Callable from any thread. Asks for the script to run on the web view's thread after every
  // script asked for before it; false when it cannot be asked for (the web view is gone, or the
  // document this reference is bound to has been replaced). It only queues the script: it never
  // runs it or calls back on the calling thread, so callers may hold their own locks.
  virtual bool evaluate_script(std::string script) = 0;
  // Main thread. This web view bound to the document its main frame shows now: scripts asked for
  // after the main frame has committed another document, or still waiting then, are dropped, so
  // that late answers never reach a page that did not ask. A web view that does not tell its
  // documents apart gives itself.
  virtual std::shared_ptr<WebViewRef> bind_to_current_document() { return shared_from_this(); }
  // Any thread. Whether the document this reference is bound to is still the one shown; for an
  // unbound reference, whether the web view is still there. Never blocks for long, so callers
  // may hold their own locks.
  virtual bool is_current_document() const { return true; }
};

}  // namespace kestrav::bridge
