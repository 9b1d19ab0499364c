#include "shell/download_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrav::platform {
namespace {

struct Case {
  std::string suggested;
  std::string offered;
};

void expect_offered(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(download_file_name(c.suggested), c.offered) << c.suggested;
  }
}

std::string repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) {
    out += text;
  }
  return out;
}

TEST(DownloadName, APagesSuggestionBecomesABareVisibleFileName) {
  expect_offered({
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
  });
}

TEST(DownloadName, CharactersThatHideOrReorderTextAreDropped) {
  expect_offered({
      // Right-to-left override: shown as "invoicehs.pdf".
      {"invoice\u202Efdp.sh", "invoicefdp.sh"},
      {"a\u202Ab\u202Bc\u202Cd\u202De.txt", "abcde.txt"},
      {"a\u2066b\u2067c\u2068d\u2069.txt", "abcd.txt"},
      // Zero width space, non-joiner, joiner, left-to-right mark, byte order mark, word joiner.
      {"in\u200Bvo\u200Cice\u200D\u200E.pdf\uFEFF\u2060", "invoice.pdf"},
      // Soft hyphen, Arabic letter mark, a tag character (four bytes).
      {"re\u00ADpo\u061Crt\U000E0041.txt", "report.txt"},
      // C1 controls.
      {"a\u0085b\u009B\u0080.txt", "ab.txt"},
      // Line and paragraph separators.
      {"a\u2028b\u2029.txt", "ab.txt"},
      // Characters that render as nothing: a combining grapheme joiner, Hangul fillers, a
      // variation selector (also after an emoji), a Mongolian one.
      {"in\u034Fvo\u3164i\uFFA0ce\u115F.pdf", "invoice.pdf"},
      {"\u2764\uFE0F\U000E0100x\u180B.txt", "\u2764x.txt"},
      // Nothing visible may come before a leading dot either.
      {"\u202E.bashrc", "bashrc"},
      // Visible characters of the same blocks stay.
      {"\u2010\u00A0\u200A\U0001F30A.txt", "\u2010\u00A0\u200A\U0001F30A.txt"},
  });
}

TEST(DownloadName, InvalidUtf8BecomesReplacementCharacters) {
  expect_offered({
      {"a\xFF"
       "b.txt",
       "a\uFFFD"
       "b.txt"},
      {"cut\xE2\x82.txt", "cut\uFFFD.txt"},
      // An overlong slash is no slash.
      {"a\xC0\xAF"
       "b",
       "a\uFFFD\uFFFD"
       "b"},
      {"\xED\xA0\x80.txt", "\uFFFD\uFFFD\uFFFD.txt"},  // a surrogate
  });
}

TEST(DownloadName, LongNamesAreCutTo255BytesAtACharacterKeepingTheExtension) {
  expect_offered({
      {repeat("x", 255), repeat("x", 255)},
      {repeat("x", 300) + ".pdf", repeat("x", 251) + ".pdf"},
      // Two-byte characters: 251 bytes of stem hold 125 of them.
      {repeat("é", 200) + ".txt", repeat("é", 125) + ".txt"},
      {repeat("é", 200), repeat("é", 127)},
      {repeat("\U0001F30A", 70), repeat("\U0001F30A", 63)},
      {repeat("x", 250) + "." + repeat("é", 10), repeat("x", 234) + "." + repeat("é", 10)},
      // No stem would be left beside the extension: the whole name is cut.
      {"a." + repeat("b", 300), "a." + repeat("b", 253)},
      // Dropped characters do not count.
      {repeat("x\u200B", 255), repeat("x", 255)},
  });
}

}  // namespace
}  // namespace kestrav::platform
