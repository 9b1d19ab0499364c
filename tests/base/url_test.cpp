// What callers rely on beyond the web-platform-tests data: domain(), failure texts, the
// checked accessor, byte input that is not UTF-8, and the component percent-encode set.

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "base/url.h"
#include "base/url_percent_encode.h"

namespace kestrav {
namespace {

TEST(Url, DomainIsTheHostOnlyWhenItIsAName) {
  struct Case {
    const char* input;
    std::optional<std::string> domain;
  };
  const Case cases[] = {
      {"https://App.Example.COM:8443/x", "app.example.com"},
      {"https://%C3%A9.example/", "xn--9ca.example"},
      {"kestrav://localhost/index.html", "localhost"},  // non-special: opaque host
      {"http://127.0.0.1/", std::nullopt},
      {"http://0x7f.1/", std::nullopt},
      {"http://[::1]:8080/", std::nullopt},
      {"non-special://[1:0::]/", std::nullopt},
      {"file:///etc/hosts", std::nullopt},
      {"non-special:///path", std::nullopt},
      {"about:blank", std::nullopt},
  };
  for (const Case& c : cases) {
    Result<Url> url = Url::parse(c.input);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->domain(), c.domain) << c.input;
  }
}

TEST(Url, FailureNamesTheBrokenRule) {
  struct Case {
    const char* input;
    const char* error;
  };
  const Case cases[] = {
      {"no scheme", "missing-scheme-non-relative-URL"},
      {"https://", "host-missing"},
      {"https://user@/", "host-missing"},
      {"https://example.com:65536/", "port-out-of-range"},
      {"https://example.com:8o/", "port-invalid"},
      {"https://exa mple.com/", "domain-invalid-code-point"},
      {"non-special://exa mple/", "host-invalid-code-point"},
      {"https://[::1/", "IPv6-unclosed"},
      {"https://[1::2::3]/", "IPv6-multiple-compression"},
      {"https://1.2.3.4.5/", "IPv4-too-many-parts"},
      {"https://1.2.3.256/", "IPv4-out-of-range-part"},
      {"https://a.1x.0/", "IPv4-non-numeric-part"},
      {"https://\xE2\x98\x83\xF0\x9F\x92\xA9\xEF\xBF\xBF/", "domain-to-ASCII"},
  };
  for (const Case& c : cases) {
    Result<Url> url = Url::parse(c.input);
    ASSERT_FALSE(url) << c.input << " parsed as " << url->href();
    EXPECT_EQ(url.error(), c.error) << c.input;
  }
}

TEST(Url, CheckedValueThrowsTheFailureText) {
  EXPECT_EQ(Url::parse("HTTPS://Example.com").value().href(), "https://example.com/");
  try {
    Url::parse("https://example.com:99999").value();
    FAIL() << "no exception";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "port-out-of-range");
  }
}

TEST(Url, ReadsInvalidUtf8AsReplacementCharacters) {
  Result<Url> url = Url::parse("https://example.com/a\xFF?b\xC3#c\xED\xA0\x80");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->href(), "https://example.com/a%EF%BF%BD?b%EF%BF%BD#c%EF%BF%BD%EF%BF%BD%EF%BF%BD");
  EXPECT_FALSE(Url::parse("https://exa\xFFmple.com/"));
}

// UTS #46 with the URL Standard's settings: nontransitional, no hyphen rules, no DNS lengths,
// no STD3 rules, but the bidi and joiner rules.
TEST(Url, InternationalHostsFollowTheUrlStandardsIdnaSettings) {
  struct Case {
    std::string input;
    std::optional<std::string> host;
  };
  const std::string long_label = "\u00E9" + std::string(70, 'a');
  const Case cases[] = {
      {"https://\u2665.net/", "xn--g6h.net"},           // a symbol
      {"https://\u2615/", "xn--53h"},                   // an emoji
      {"https://fa\u00DF.de/", "xn--fa-hia.de"},        // sharp s kept
      {"https://a\u00ADb.com/", "ab.com"},              // a soft hyphen is ignored
      {"https://-\u00E9-.com/", "xn-----bja.com"},      // leading and trailing hyphen
      {"https://\u00E9a--b.com/", "xn--a--b-9oa.com"},  // hyphens in 3rd and 4th place
      {"https://" + long_label + ".com/", "xn--" + std::string(70, 'a') + "-9cg.com"},
      {"https://\u00E9..com/", "xn--9ca..com"},    // an empty label
      {"https://\u2260.com/", "xn--1ch.com"},      // valid without the STD3 rules
      {"https://a\u05D0.com/", std::nullopt},      // Latin and Hebrew in a label
      {"https://a\u200Db.com/", std::nullopt},     // a joiner out of context
      {"https://xn--a-\u00E4.pt/", std::nullopt},  // "xn--" on a Unicode label
      {"https://\uFF05.com/", std::nullopt},       // fullwidth "%" becomes "%"
  };
  for (const Case& c : cases) {
    Result<Url> url = Url::parse(c.input);
    EXPECT_EQ(url ? std::optional<std::string>(url->hostname()) : std::nullopt, c.host) << c.input;
  }
}

TEST(UrlPercentEncode, ComponentSetLeavesOnlyUnreservedMarks) {
  EXPECT_EQ(url::percent_encode(" !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~\x7F\xC3\xA9",
                                url::EncodeSet::kComponent),
            "%20!%22%23%24%25%26'()*%2B%2C-.%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E_%60%7B%7C%7D~%7F%"
            "C3%A9");
}

}  // namespace
}  // namespace kestrav
