/*
 * Checks that normalize_asset_key gives one leading slash, treats both separators alike and drops
 * empty parts, while ".." stays as written.
 */
#include "assets/asset_key.h"

#include <gtest/gtest.h>

namespace kestrav::assets {
namespace {

TEST(AssetKey, FollowsWindowsPathRules) {
  struct Case {
    std::string_view path, key;
  };
  // Only a part that is exactly one dot is dropped: "a/./b/." gives "/a/b", but "..." is kept as a
  // name.
  for (const Case& c : {
           Case{"index.html", "/index.html"},
           Case{"/index.html", "/index.html"},
           Case{"a\\b//c", "/a/b/c"},
           Case{"a/./b/.", "/a/b"},
           Case{"a/../index.html", "/a/../index.html"},
           Case{"../../etc/passwd", "/../../etc/passwd"},
           Case{"..", "/.."},
           Case{"dir/", "/dir"},
           Case{"\\\\server\\share", "/server/share"},
           Case{"", "/"},
           Case{"/", "/"},
           Case{"./", "/"},
           Case{"...", "/..."},
           Case{"a b/%", "/a b/%"},
       }) {
    EXPECT_EQ(normalize_asset_key(c.path), c.key) << c.path;
  }
}

}  // namespace
}  // namespace kestrav::assets
