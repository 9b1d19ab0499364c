#pragma once
#include <string_view>

namespace kestrav::assets {

// Receives the asset scheme's debug-level diagnostics. The program installs none, so they go
// nowhere unless a test or a debugging build provides one.
class DiagnosticsSink {
 public:
  virtual void debug(std::string_view message) = 0;

 protected:
  ~DiagnosticsSink() = default;
};

}  // namespace kestrav::assets
