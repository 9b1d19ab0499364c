#include "shell/win32/path_rules.h"

#include <gtest/gtest.h>

namespace kestrav::win32 {
namespace {

TEST(ParentFolder, DropsTheLastPartAndKeepsARootsSeparator) {
  struct Case {
    const char* path;
    const char* folder;
  };
  const Case cases[] = {
      {"C:\\Program Files\\Quorvel\\quorvel.exe", "C:\\Program Files\\Quorvel"},
      {"C:\\Users\\Zo\xC3\xAB\\Apps\\quorvel.exe", "C:\\Users\\Zo\xC3\xAB\\Apps"},
      {"C:\\quorvel.exe", "C:\\"},
      {"C:/Apps/quorvel.exe", "C:/Apps"},
      {"\\\\server\\share\\quorvel.exe", "\\\\server\\share"},
      {"\\\\?\\C:\\Apps\\quorvel.exe", "\\\\?\\C:\\Apps"},
      {"\\quorvel.exe", "\\"},
      {"quorvel.exe", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parent_folder(c.path), c.folder) << c.path;
  }
}

}  // namespace
}  // namespace kestrav::win32
