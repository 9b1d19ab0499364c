#include "tests/wine/webview/browser_exit.h"

#include <utility>
#include <vector>

#include "tests/wine/webview/dispatcher.h"

namespace standin {
namespace {

// Main thread only.
std::vector<std::pair<const void*, std::function<void()>>> watchers;

}  // namespace

void watch_browser(const void* browser, std::function<void()> exited) {
  watchers.emplace_back(browser, std::move(exited));
}

void browser_exited(const void* browser) {
  std::vector<std::function<void()>> told;
  std::erase_if(watchers, [&](auto& watcher) {
    if (watcher.first != browser) {
      return false;
    }
    told.push_back(std::move(watcher.second));
    return true;
  });
  for (auto& exited : told) {
    post(std::move(exited));
  }
}

}  // namespace standin
