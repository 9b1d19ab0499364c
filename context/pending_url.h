#pragma once
// Stand-in until the WHATWG URL type lands in base/: the URL kept as its text.

#include <string>

namespace kestrav {

struct Url {
  std::string text;
  const std::string& href() const { return text; }
  friend bool operator==(const Url&, const Url&) = default;
};

}  // namespace kestrav
