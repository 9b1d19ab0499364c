#include "bridge/request_origin.h"

#include <gtest/gtest.h>

namespace kestrav::bridge {
namespace {

bool is_local(const OriginClassifier& classifier, std::string_view url) {
  return std::holds_alternative<LocalOrigin>(classifier.classify(Url::parse(url).value()));
}

TEST(RequestOrigin, ClassifiesAgainstTheAssetAddress) {
  OriginClassifier classifier{OriginRules{}};
  struct Case {
    std::string_view url;
    bool local;
  };
  const Case cases[] = {
      {"https://app.quorvel.tech", false},
      {"http://kestrav.localhost", true},
      {"http://kestrav.localhost/index.html?x#y", true},
      {"https://kestrav.localhost", true},
      {"http://KESTRAV.localhost:8080", true},
      {"http://user@kestrav.localhost", true},
      {"http://x.kestrav.localhost", false},
      {"http://kestrav.localhost.evil.example", false},
      {"ws://kestrav.localhost", false},
      {"kestrav://localhost", false},
      {"http://127.0.0.1", false},
      {"http://localhost", false},
      {"data:text/html,hi", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_local(classifier, c.url), c.local) << c.url;
  }
}

TEST(RequestOrigin, ApplicationSchemesAndOtherAssetForms) {
  OriginClassifier app_schemes{OriginRules{.app_schemes = {"myapp"}}};
  EXPECT_TRUE(is_local(app_schemes, "http://myapp.localhost"));
  EXPECT_TRUE(is_local(app_schemes, "https://myapp.anything"));
  EXPECT_FALSE(is_local(app_schemes, "myapp://localhost"));
  EXPECT_FALSE(is_local(app_schemes, "http://myapp"));
  EXPECT_FALSE(is_local(app_schemes, "http://other.localhost"));

  // Engines that load the asset scheme under its own name.
  OriginClassifier own_scheme{OriginRules{.asset_address = "kestrav://localhost",
                                          .https_asset_address = "kestrav://localhost",
                                          .app_schemes = {}}};
  EXPECT_TRUE(is_local(own_scheme, "kestrav://localhost"));
  EXPECT_FALSE(is_local(own_scheme, "http://kestrav.localhost"));
  EXPECT_FALSE(is_local(own_scheme, "https://app.quorvel.tech"));
}

TEST(RequestOrigin, RemoteCarriesThePageUrl) {
  OriginClassifier classifier{OriginRules{}};
  Url page = Url::parse("https://app.quorvel.tech/a?b").value();
  auto origin = classifier.classify(page);
  ASSERT_TRUE(std::holds_alternative<RemoteOrigin>(origin));
  EXPECT_EQ(std::get<RemoteOrigin>(origin).page_url, &page);
}

}  // namespace
}  // namespace kestrav::bridge
