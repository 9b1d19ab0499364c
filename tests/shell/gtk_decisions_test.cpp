// The pure decisions of the GTK backend.

#include <gtest/gtest.h>

#include "shell/gtk/dialog_markup.h"
#include "shell/gtk/theme.h"

namespace kestrav::gtk {
namespace {

TEST(DialogMarkup, AnchorsBecomeLinksAndTheRestIsEscaped) {
  struct Case {
    const char* content;
    bool hyperlinks;
    const char* markup;
  };
  const Case cases[] = {
      {"plain", true, "plain"},
      {"a < b & c > \"d\" 'e'", true, "a &lt; b &amp; c &gt; &quot;d&quot; &apos;e&apos;"},
      {"see <A href=\"https://x.test/?a=1&b=2\">the page</A>.\n", true,
       "see <a href=\"https://x.test/?a=1&amp;b=2\">the page</a>.\n"},
      {"<A href=\"u\">one</A> and <A href=\"v\">two</A>", true,
       "<a href=\"u\">one</a> and <a href=\"v\">two</a>"},
      {"see <A href=\"u\">x</A>", false, "see &lt;A href=&quot;u&quot;&gt;x&lt;/A&gt;"},
      {"broken <A href=\"u\">never closed", true,
       "broken &lt;A href=&quot;u&quot;&gt;never closed"},
      {"<A href=\"a\"><b>bold</b></A>", true, "<a href=\"a\">&lt;b&gt;bold&lt;/b&gt;</a>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dialog_markup(c.content, c.hyperlinks), c.markup) << c.content;
  }
}

TEST(Theme, DarkByPreferenceOrByTheThemesName) {
  EXPECT_EQ(theme_from_settings("Adwaita", false), Theme::light);
  EXPECT_EQ(theme_from_settings("Adwaita", true), Theme::dark);
  EXPECT_EQ(theme_from_settings("Adwaita-dark", false), Theme::dark);
  EXPECT_EQ(theme_from_settings("Adwaita:dark", false), Theme::dark);
  EXPECT_EQ(theme_from_settings("Darkly", false), Theme::light);
  EXPECT_EQ(theme_from_settings("", false), Theme::light);
}

}  // namespace
}  // namespace kestrav::gtk
