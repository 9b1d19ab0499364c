#include "assets/window_origin.h"

#include <gtest/gtest.h>

namespace kestrav::assets {
namespace {

TEST(WindowOrigin, FromTheStartUrl) {
  struct Case {
    std::string_view url;
    bool https_form;
    std::string_view origin;
  };
  for (const Case& c : {
           Case{"https://app.quorvel.tech", false, "https://app.quorvel.tech"},
           Case{"https://app.quorvel.tech/path?q#f", true, "https://app.quorvel.tech"},
           Case{"https://user:pw@APP.quorvel.tech:443/", false, "https://app.quorvel.tech"},
           Case{"https://app.quorvel.tech:8443", false, "https://app.quorvel.tech:8443"},
           Case{"http://127.0.0.1:80/", false, "http://127.0.0.1"},
           Case{"http://127.0.0.1:8080/", false, "http://127.0.0.1:8080"},
           Case{"http://[::1]:1/", false, "http://[::1]:1"},
           Case{"data:text/html,<p>", false, "null"},
           Case{"data:text/html,<p>", true, "null"},
           Case{"kestrav://localhost/", false, "http://kestrav.localhost"},
           Case{"kestrav://localhost/", true, "https://kestrav.localhost"},
           Case{"file:///C:/app/index.html", false, "http://file.localhost"},
           Case{"about:blank", false, "http://about.localhost"},
       }) {
    Result<Url> url = Url::parse(c.url);
    ASSERT_TRUE(url) << c.url;
    EXPECT_EQ(window_origin(*url, c.https_form), c.origin) << c.url;
  }
}

}  // namespace
}  // namespace kestrav::assets
