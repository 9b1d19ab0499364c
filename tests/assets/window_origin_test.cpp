#include "assets/window_origin.h"

#include <gtest/gtest.h>

namespace kestrav::assets {
namespace {

TEST(WindowOrigin, FromTheStartUrl) {
  struct Case {
    std::string_view scheme;
    std::optional<std::string_view> host;
    std::optional<std::uint16_t> port;
    bool https_form;
    std::string_view origin;
  };
  for (const Case& c : {
           Case{"https", "app.quorvel.tech", std::nullopt, false, "https://app.quorvel.tech"},
           Case{"http", "127.0.0.1", 8080, false, "http://127.0.0.1:8080"},
           Case{"http", "[::1]", 1, false, "http://[::1]:1"},
           Case{"data", std::nullopt, std::nullopt, false, "null"},
           Case{"data", std::nullopt, std::nullopt, true, "null"},
           Case{"kestrav", "localhost", std::nullopt, false, "http://kestrav.localhost"},
           Case{"kestrav", "localhost", std::nullopt, true, "https://kestrav.localhost"},
           Case{"file", "", std::nullopt, false, "http://file.localhost"},
           Case{"https", std::nullopt, std::nullopt, false, "null"},
       }) {
    EXPECT_EQ(window_origin(c.scheme, c.host, c.port, c.https_form), c.origin) << c.scheme;
  }
}

}  // namespace
}  // namespace kestrav::assets
