#include "shell/load_error_page.h"

#include <algorithm>

#include "base/markup_escape.h"

namespace kestrav::platform {
namespace {

constexpr std::chrono::milliseconds kFirstRetry{1000};
constexpr std::chrono::milliseconds kLongestRetry{std::chrono::minutes(5)};

}  // namespace

std::string load_error_page(std::string_view message) {
  // The policy keeps the page to itself: no script, nothing from the network. The backend sees
  // the button pressed.
  std::string page =
      "<!doctype html><html><head><meta charset=\"utf-8\">"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'\">"
      "<title>";
  page += markup_escaped(message);
  page += "</title></head><body><p>";
  page += markup_escaped(message);
  page += "</p><p><button id=\"reload\" autofocus>Reload</button></p>";
  page += "</body></html>";
  return page;
}

std::chrono::milliseconds load_retry_delay(unsigned failures) {
  std::chrono::milliseconds delay = kFirstRetry;
  for (unsigned i = 1; i < failures && delay < kLongestRetry; ++i) {
    delay *= 2;
  }
  return std::min(delay, kLongestRetry);
}

}  // namespace kestrav::platform
