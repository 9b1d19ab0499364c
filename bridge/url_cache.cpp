/*
 * Answers a repeated text from the one remembered parse, and parses outside the lock to hold up
 * nobody else.
 */
#include "bridge/url_cache.h"

namespace kestrav::bridge {

Result<Url> UrlCache::parse(std::string_view text) {
  {
    std::lock_guard lock(mutex_);
    if (url_ && text == text_) {
      return *url_;
    }
  }
  Result<Url> parsed = Url::parse(text);
  if (parsed) {
    std::lock_guard lock(mutex_);
    text_ = text;
    url_ = *parsed;
  }
  return parsed;
}

}  // namespace kestrav::bridge
