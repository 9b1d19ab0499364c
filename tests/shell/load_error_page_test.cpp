// The page of a failed load and the waits between its tries.

#include "shell/load_error_page.h"

#include <gtest/gtest.h>

namespace kestrav::platform {
namespace {

TEST(LoadErrorPage, ShowsTheMessageAsTextWithAReloadButton) {
  const std::string page =
      load_error_page("Error resolving \xe2\x80\x9c<img src=x onerror=alert(1)>&\"\xe2\x80\x9d");
  EXPECT_NE(page.find("<p>Error resolving \xe2\x80\x9c&lt;img src=x onerror=alert(1)&gt;&amp;"
                      "&quot;\xe2\x80\x9d</p>"),
            std::string::npos)
      << page;
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_NE(page.find("<button id=\"" + std::string(kLoadErrorReloadButton) +
                      "\" autofocus>Reload</button>"),
            std::string::npos);
  EXPECT_NE(page.find("content=\"default-src 'none'\""), std::string::npos);
  // Nothing from elsewhere, nothing for the host.
  for (const char* absent :
       {"http:", "https:", "//", "src=\"", "<script", "onclick", "ipc", "kestrav", "webkit"}) {
    EXPECT_EQ(load_error_page("Could not connect").find(absent), std::string::npos) << absent;
  }
}

TEST(LoadErrorPage, TriesLessOftenWhileItKeepsFailing) {
  using std::chrono::milliseconds;
  const std::pair<unsigned, milliseconds> cases[] = {
      {1, milliseconds(1000)},   {2, milliseconds(2000)},    {3, milliseconds(4000)},
      {9, milliseconds(256000)}, {10, milliseconds(300000)}, {1000000, milliseconds(300000)},
  };
  for (const auto& [failures, delay] : cases) {
    EXPECT_EQ(load_retry_delay(failures), delay) << failures;
  }
}

}  // namespace
}  // namespace kestrav::platform
