#include "base/path_join.h"

#include <gtest/gtest.h>

namespace kestrav {
namespace {

TEST(JoinPath, OneSeparatorBetweenFolderAndName) {
  struct Case {
    const char* folder;
    const char* name;
    const char* separator;
    const char* expected;
  };
  const Case cases[] = {
      {"/home/user/.local/share", "windows.quorvel.tech", "/",
       "/home/user/.local/share/windows.quorvel.tech"},
      {"C:\\Users\\Zo\xC3\xAB\\AppData\\Local", "windows.quorvel.tech", "\\",
       "C:\\Users\\Zo\xC3\xAB\\AppData\\Local\\windows.quorvel.tech"},
      {"/", "runtime", "/", "/runtime"},
      {"C:\\", "runtime", "\\", "C:\\runtime"},
      {"C:/Program Files/Quorvel/", "runtime", "\\", "C:/Program Files/Quorvel/runtime"},
      {"/opt/quorvel", "runtime/webview", "/", "/opt/quorvel/runtime/webview"},
      {"", "runtime", "\\", "runtime"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(join_path(c.folder, c.name, c.separator), c.expected) << c.folder << " + " << c.name;
  }
}

}  // namespace
}  // namespace kestrav
