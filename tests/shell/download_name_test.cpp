#include "shell/download_name.h"

#include <gtest/gtest.h>

namespace kestrav::platform {
namespace {

TEST(DownloadName, APagesSuggestionBecomesABareVisibleFileName) {
  struct Case {
    const char* suggested;
    const char* offered;
  };
  const Case cases[] = {
      {"report.txt", "report.txt"},
      {"../../.bashrc", "bashrc"},
      {"/etc/passwd", "passwd"},
      {"C:\\Users\\me\\evil.exe", "evil.exe"},
      {"folder/", ""},
      {"...", ""},
      {".hidden", "hidden"},
      {"a\nb\tc\x7f.txt", "abc.txt"},
      {"naïve résumé.pdf", "naïve résumé.pdf"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(download_file_name(c.suggested), c.offered) << c.suggested;
  }
}

}  // namespace
}  // namespace kestrav::platform
