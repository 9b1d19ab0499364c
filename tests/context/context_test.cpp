#include "context/context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "resources/default_window_icon.h"

namespace kestrav {
namespace {

constexpr char kCsp[] =
    "default-src 'self' https: wss: data: blob:; script-src 'self' 'unsafe-inline' "
    "'unsafe-eval' https:; style-src 'self' 'unsafe-inline' https:; img-src 'self' data: blob: "
    "https: http:; connect-src 'self' https: wss: ws:; font-src 'self' data: https:; media-src "
    "'self' https: blob:; frame-src 'self' https:";

const std::uint8_t kAssetByte = 0;
const assets::EmbeddedAsset kAsset{"/index.html", {&kAssetByte, 1}, {}};

Context product_context() {
  return build_context({{&kAsset, 1}, {}});
}

#ifdef KESTRAV_CONFIGURED_IDENTIFIER
constexpr char kIdentifier[] = KESTRAV_CONFIGURED_IDENTIFIER;
std::string hosted_href() {
  return Url::parse(KESTRAV_CONFIGURED_HOSTED_URL).value().href();
}
#else
constexpr char kIdentifier[] = "windows.quorvel.tech";
std::string hosted_href() {
  return "https://app.quorvel.tech/";
}
#endif

TEST(BuildContext, NamesTheProductQuorvel) {
  const Context context = product_context();
  EXPECT_EQ(context.config->product_name, "Quorvel");
  EXPECT_EQ(context.config->version, "0.1.0");
  EXPECT_EQ(context.package_info.name, "Quorvel");
  EXPECT_EQ(context.package_info.version, (SemVer{0, 1, 0, {}, {}}));
  EXPECT_EQ(context.package_info.authors, "Quorvel Team");
  EXPECT_EQ(context.package_info.description, "A native desktop app for Quorvel");
  EXPECT_EQ(context.package_info.package_name, "quorvel");
  EXPECT_EQ(context.config->identifier, kIdentifier);
}

TEST(BuildContext, HasOnlyTheMainWindowWithItsSevenSettings) {
  const Context context = product_context();
  ASSERT_EQ(context.config->app.windows.size(), 1u);
  const WindowConfig& window = context.config->app.windows[0];
  EXPECT_EQ(window.label, "main");
  const Url* url = std::get_if<Url>(&window.url);
  ASSERT_NE(url, nullptr);
  EXPECT_EQ(url->href(), hosted_href());
  EXPECT_EQ(window.title, "Quorvel");
  EXPECT_EQ(window.width, 1200);
  EXPECT_EQ(window.height, 800);
  EXPECT_EQ(window.min_width, 900);
  EXPECT_EQ(window.min_height, 600);
  EXPECT_FALSE(window.max_width || window.max_height || window.x || window.y || window.center);
}

TEST(BuildContext, StoresThePolicyTextByteForByte) {
  const Context context = product_context();
  const auto* csp = std::get_if<std::string>(&*context.config->app.security.csp);
  ASSERT_NE(csp, nullptr);
  EXPECT_EQ(*csp, kCsp);
  EXPECT_EQ(csp->size(), 302u);
  EXPECT_FALSE(context.config->app.security.dev_csp);
  EXPECT_EQ(context.config->app.security.disable_csp_modification, CspModificationSwitch{false});
  EXPECT_FALSE(context.config->app.security.freeze_prototype);
}

TEST(BuildContext, GrantsNothing) {
  const Context context = product_context();
  EXPECT_TRUE(context.config->app.security.capabilities.empty());
  EXPECT_TRUE(context.config->plugins.empty());
  const AccessTable& table = context.permissions.access_table;
  EXPECT_TRUE(table.allowed_commands.empty());
  EXPECT_TRUE(table.denied_commands.empty());
  EXPECT_TRUE(table.command_scopes.empty());
  EXPECT_TRUE(table.global_scopes.empty());
  EXPECT_FALSE(table.app_manifest);
  EXPECT_EQ(context.permissions.manifests.size(), 10u);
}

TEST(BuildContext, KeepsBuildAndBundleValues) {
  const Context context = product_context();
  const Config& config = *context.config;
  ASSERT_TRUE(config.build.frontend_dist);
  const auto* folder = std::get_if<std::string>(&*config.build.frontend_dist);
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(*folder, "../kestrav-dist");
  ASSERT_TRUE(config.build.dev_url);
  EXPECT_EQ(config.build.dev_url->href(), hosted_href());
  EXPECT_TRUE(config.bundle.active);
  EXPECT_FALSE(config.bundle.targets);
  EXPECT_EQ(config.bundle.icon, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                          "icons/128x128@2x.png", "icons/icon.icns",
                                                          "icons/icon.ico"}));
  const auto* mode = std::get_if<DownloadBootstrapper>(&config.bundle.windows.webview_install_mode);
  ASSERT_NE(mode, nullptr);
  EXPECT_TRUE(mode->silent);
}

TEST(BuildContext, ReferencesIconAndAssetsInPlace) {
  const Context context = product_context();
  ASSERT_TRUE(context.default_window_icon);
  EXPECT_EQ(context.default_window_icon->rgba.data(), resources::kDefaultWindowIconRgba);
  EXPECT_EQ(context.default_window_icon->rgba.size(), 262144u);
  EXPECT_EQ(context.default_window_icon->width, 256u);
  EXPECT_EQ(context.default_window_icon->height, 256u);
  EXPECT_EQ(context.assets.assets.data(), &kAsset);
  EXPECT_FALSE(context.app_icon);
  EXPECT_FALSE(context.plugin_global_scripts);
  EXPECT_TRUE(std::holds_alternative<BrownfieldPattern>(context.pattern));
}

// Failures come in assembly order: the address is parsed before the version.
TEST(BuildContext, FailsWithTheFirstParseError) {
  const struct {
    const char* hosted_url;
    const char* version;
    const char* error;
  } cases[] = {
      {"app.quorvel.tech", "0.1.0", "missing-scheme-non-relative-URL"},
      {"https://", "0.1.0", "host-missing"},
      {"https://app.quorvel.tech:99999", "0.1.0", "port-out-of-range"},
      {"https://app.quorvel.tech", "0.1", "unexpected end of input after minor version number"},
      {"https://app.quorvel.tech", "00.1.0", "invalid leading zero in major version number"},
      {"https://", "0.1", "host-missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hosted_url + std::string(" ") + c.version);
    CompiledTexts texts = this_build_texts();
    texts.hosted_url = c.hosted_url;
    texts.version = c.version;
    try {
      build_context({}, texts);
      ADD_FAILURE() << "built";
    } catch (const ContextBuildError& e) {
      EXPECT_EQ(e.what(), "called `Result::unwrap()` on an `Err` value: " + std::string(c.error));
    }
  }
}

}  // namespace
}  // namespace kestrav
