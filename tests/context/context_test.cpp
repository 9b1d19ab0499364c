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

TEST(BuildContext, NamesTheProductQuorvel) {
  const Context context = product_context();
  EXPECT_EQ(context.config->product_name, "Quorvel");
  EXPECT_EQ(context.config->version, "0.1.0");
  EXPECT_EQ(context.package_info.name, "Quorvel");
  EXPECT_EQ(context.package_info.version, (SemVer{0, 1, 0, {}, {}}));
  EXPECT_EQ(context.package_info.authors, "Quorvel Team");
  EXPECT_EQ(context.package_info.description, "A native desktop app for Quorvel");
  EXPECT_EQ(context.package_info.package_name, "quorvel");
  EXPECT_EQ(context.config->identifier, this_build_texts().identifier);
}

TEST(BuildContext, HasOnlyTheMainWindowWithItsSevenSettings) {
  const Context context = product_context();
  ASSERT_EQ(context.config->app.windows.size(), 1u);
  WindowConfig expected;
  expected.label = "main";
  expected.url = Url{std::string(this_build_texts().hosted_url)};
  expected.title = "Quorvel";
  expected.width = 1200;
  expected.height = 800;
  expected.min_width = 900;
  expected.min_height = 600;
  EXPECT_EQ(context.config->app.windows[0], expected);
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
  EXPECT_EQ(config.build.frontend_dist, FrontendSource{std::filesystem::path("../kestrav-dist")});
  EXPECT_EQ(config.build.dev_url, Url{std::string(this_build_texts().hosted_url)});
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

TEST(BuildContext, FailsWithTheParseErrorOfABadVersion) {
  CompiledTexts texts = this_build_texts();
  texts.version = "0.1";
  try {
    build_context({}, texts);
    ADD_FAILURE() << "built";
  } catch (const ContextBuildError& e) {
    EXPECT_STREQ(e.what(),
                 "called `Result::unwrap()` on an `Err` value: unexpected end of input after "
                 "minor version number");
  }
}

}  // namespace
}  // namespace kestrav
