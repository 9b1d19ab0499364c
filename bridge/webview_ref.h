#pragma once
// What the bridge needs of a web view. The shell's web views implement it; the bridge never sees
// the platform behind it.

#include <memory>
#include <string>

namespace kestrav::bridge {

class WebViewRef {
 public:
  virtual ~WebViewRef() = default;

  virtual std::string label() const = 0;
  // Label of the window that holds the web view. Implementations that guard the window with a
  // lock take it here; callers may hold the access table's lock, never the other way round.
  virtual std::string window_label() const = 0;
  // Callable from any thread. Scripts run on the web view's thread in the order they were asked
  // for; a web view that is gone drops them.
  virtual void evaluate_script(std::string script) = 0;
};

}  // namespace kestrav::bridge
