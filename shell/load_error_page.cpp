#include "shell/load_error_page.h"

#include <algorithm>

namespace kestrav::platform {
namespace {

constexpr std::chrono::milliseconds kFirstRetry{1000};
constexpr std::chrono::milliseconds kLongestRetry{std::chrono::minutes(5)};

std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

std::string load_error_page(std::string_view message) {
  // The policy keeps the page to itself: no script, nothing from the network. The backend sees
  // the button pressed.
  std::string page =
      "<!doctype html><html><head><meta charset=\"utf-8\">"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'\">"
      "<title>";
  page += escaped(message);
  page += "</title></head><body><p>";
  page += escaped(message);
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
