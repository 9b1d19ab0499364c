#pragma once
// Remembers the last address parsed. A page sends every request with the same Origin, and parsing
// it costs more than everything else a refused request needs.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/url.h"

namespace kestrav::bridge {

class UrlCache {
 public:
  // Thread-safe; the same result Url::parse(text) gives.
  Result<Url> parse(std::string_view text);

 private:
  std::mutex mutex_;
  std::string text_;
  std::optional<Url> url_;
};

}  // namespace kestrav::bridge
