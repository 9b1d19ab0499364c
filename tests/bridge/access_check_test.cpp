#include "bridge/access_check.h"

#include <gtest/gtest.h>

#include "bridge/grant_patterns.h"
#include "recording_webview.h"

namespace kestrav::bridge {
namespace {

// A remote origin of a page URL that outlives the test.
RequestOrigin remote(std::string_view url) {
  static std::map<std::string, Url, std::less<>> pages;
  auto page = pages.find(url);
  if (page == pages.end()) {
    page = pages.emplace(std::string(url), Url::parse(url).value()).first;
  }
  return RemoteOrigin{&page->second};
}

AccessEntry local_entry(std::vector<std::string> windows, std::vector<std::string> webviews = {}) {
  return {LocalContext{}, std::move(windows), std::move(webviews), std::nullopt};
}

AccessEntry remote_entry(std::string pattern, std::vector<std::string> windows) {
  return {RemoteContext{std::move(pattern)}, std::move(windows), {}, std::nullopt};
}

TEST(GrantPatterns, LabelGlobs) {
  struct Case {
    std::string_view pattern;
    std::string_view label;
    bool matches;
  };
  const Case cases[] = {
      {"main", "main", true},     {"main", "main2", false},   {"*", "", true},
      {"*", "anything", true},    {"ma?n", "main", true},     {"ma?n", "man", false},
      {"m*n", "main", true},      {"m*n", "mainx", false},    {"*-*", "a-b-c", true},
      {"a*b*c", "aXbYbZc", true}, {"a*b*c", "aXbYcZ", false}, {"", "", true},
      {"", "main", false},        {"**", "x", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(glob_matches(c.pattern, c.label), c.matches) << c.pattern << " / " << c.label;
  }
}

TEST(GrantPatterns, UrlPatternSubset) {
  struct Case {
    std::string_view pattern;
    std::string_view url;
    bool matches;
  };
  const Case cases[] = {
      {"https://app.example", "https://app.example/any/path?q#h", true},
      {"https://app.example/", "https://app.example/", true},
      {"https://app.example/", "https://app.example/x", false},
      {"https://app.example/*", "https://app.example/x/y", true},
      {"HTTPS://APP.Example/*", "https://app.example/x", true},
      {"https://app.example", "http://app.example/", false},
      {"https://app.example", "https://app.example:8443/", false},
      {"https://app.example:8443", "https://app.example:8443/", true},
      {"https://app.example:*", "https://app.example:1/", true},
      {"https://app.example:*", "https://app.example/", true},
      {"https://*.example", "https://a.b.example/", true},
      {"https://*.example", "https://example/", false},
      {"*://app.example", "http://app.example/", true},
      {"https://app.example/a/*/c", "https://app.example/a/b/c", true},
      // Outside the subset: never matches.
      {"https://app.example/:id", "https://app.example/:id", false},
      {"https://app.example/(.*)", "https://app.example/x", false},
      {"https://user@app.example", "https://user@app.example/", false},
      {"app.example", "https://app.example/", false},
      {"https://", "https://app.example/", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(url_pattern_matches(c.pattern, Url::parse(c.url).value()), c.matches)
        << c.pattern << " / " << c.url;
  }
}

TEST(AccessCheck, KeepsEntriesMatchingOriginAndLabels) {
  AccessTable table;
  table.allowed_commands["plugin:window|title"] = {
      local_entry({"main"}),
      remote_entry("https://app.example/*", {"*"}),
      local_entry({"other"}, {"ma?n"}),
      local_entry({"other"}, {"other"}),
  };
  auto kept = access_check(table, "plugin:window|title", "main", "main", LocalOrigin{});
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].window_patterns, std::vector<std::string>{"main"});
  EXPECT_EQ(kept[1].webview_patterns, std::vector<std::string>{"ma?n"});

  kept = access_check(table, "plugin:window|title", "w", "v", remote("https://app.example/p"));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<RemoteContext>(kept[0].context));

  EXPECT_TRUE(access_check(table, "plugin:window|title", "w", "v", remote("https://evil.example/"))
                  .empty());
  EXPECT_TRUE(access_check(table, "plugin:window|title", "x", "y", LocalOrigin{}).empty());
  EXPECT_TRUE(access_check(table, "plugin:window|titl", "main", "main", LocalOrigin{}).empty());
}

TEST(AccessCheck, DenyWinsOverAMatchingAllow) {
  AccessTable table;
  table.allowed_commands["plugin:window|close"] = {local_entry({"*"})};
  table.denied_commands["plugin:window|close"] = {local_entry({"nobody"})};
  EXPECT_TRUE(access_check(table, "plugin:window|close", "main", "main", LocalOrigin{}).empty());
}

TEST(Authoriser, RefusesUncheckedFamilyRequestsExceptChannelFetch) {
  testing::RecordingWebView webview;
  Authoriser empty{AccessTable{}};
  struct Case {
    std::string_view key;
    bool allowed;
  };
  const Case cases[] = {
      {"plugin:window|set_title", false},
      {"plugin:window", false},
      {"plugin:tray|new", false},
      {"plugin:nosuch|anything", false},
      {"plugin:", false},
      {"plugin:__KESTRAV_CHANNEL__|fetch", true},
      {"plugin:__KESTRAV_CHANNEL__|fetch ", false},
      {"plugin:__KESTRAV_CHANNEL__|fetch|", false},
      {"plugin:__KESTRAV_CHANNEL__|Fetch", false},
      {"Plugin:window|close", true},
      {"hello", true},
      {"", true},
  };
  for (const auto& c : cases) {
    for (const RequestOrigin& origin :
         {RequestOrigin{LocalOrigin{}}, remote("https://app.example")}) {
      auto result = empty.authorise(c.key, webview, origin);
      EXPECT_EQ(result.allowed, c.allowed) << c.key;
      EXPECT_TRUE(result.entries.empty());
      EXPECT_EQ(result.refusal,
                c.allowed ? "" : "Command " + std::string(c.key) + " not allowed by ACL");
    }
  }
}

TEST(Authoriser, AppManifestFlagChecksApplicationCommands) {
  testing::RecordingWebView webview("main", "main");
  AccessTable table;
  table.app_manifest = true;
  table.allowed_commands["hello"] = {local_entry({"main"})};
  Authoriser authoriser{std::move(table)};
  EXPECT_TRUE(authoriser.authorise("hello", webview, LocalOrigin{}).allowed);
  EXPECT_EQ(authoriser.authorise("bye", webview, LocalOrigin{}).refusal,
            "Command bye not allowed by ACL");
  EXPECT_FALSE(authoriser.authorise("hello", webview, remote("https://app.example")).allowed);
}

TEST(Authoriser, UsesTheWindowLabelOfTheWebView) {
  AccessTable table;
  table.allowed_commands["plugin:window|title"] = {local_entry({"main"}, {"side-*"})};
  Authoriser authoriser{std::move(table)};
  EXPECT_TRUE(
      authoriser
          .authorise("plugin:window|title", testing::RecordingWebView("x", "main"), LocalOrigin{})
          .allowed);
  EXPECT_TRUE(
      authoriser
          .authorise("plugin:window|title", testing::RecordingWebView("side-1", "y"), LocalOrigin{})
          .allowed);
  EXPECT_FALSE(
      authoriser
          .authorise("plugin:window|title", testing::RecordingWebView("x", "y"), LocalOrigin{})
          .allowed);
}

}  // namespace
}  // namespace kestrav::bridge
