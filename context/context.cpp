/*
 * Assembles the application context from texts compiled into the program. It fills a mutable
 * Config first, takes the package details from it, then moves it into the returned context, where
 * it can only be read. The hosted address and the version are parsed on the way, and a text that
 * does not parse throws ContextBuildError, so a half-filled context never comes out.
 */
#include "context/context.h"

#include <utility>

#include "context/build_settings.h"
#include "context/core_permissions.h"
#include "resources/default_window_icon.h"

namespace kestrav {

namespace {

constexpr std::string_view kFrontendFolder = "../kestrav-dist";

constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self' https: wss: data: blob:; "
    "script-src 'self' 'unsafe-inline' 'unsafe-eval' https:; "
    "style-src 'self' 'unsafe-inline' https:; "
    "img-src 'self' data: blob: https: http:; "
    "connect-src 'self' https: wss: ws:; "
    "font-src 'self' data: https:; "
    "media-src 'self' https: blob:; "
    "frame-src 'self' https:";

// Being noreturn lets parse_version end in its catch block without a return value, and lets
// parse_url read the result straight after its check.
[[noreturn]] void unwrap_failed(const std::string& error) {
  throw ContextBuildError("called `Result::unwrap()` on an `Err` value: " + error);
}

Url parse_url(std::string_view text) {
  Result<Url> url = Url::parse(text);
  if (!url) {
    unwrap_failed(url.error());
  }
  return *std::move(url);
}

// Turns the std::invalid_argument of a malformed version into the same ContextBuildError that a
// malformed address gives, so callers catch one type.
SemVer parse_version(std::string_view text) {
  try {
    return SemVer::parse(text);
  } catch (const std::invalid_argument& e) {
    unwrap_failed(e.what());
  }
}

}  // namespace

CompiledTexts this_build_texts() {
  return {build_settings::kProductName, build_settings::kVersion, build_settings::kIdentifier,
          build_settings::kHostedUrl};
}

Context build_context(assets::EmbeddedAssets assets) {
  return build_context(assets, this_build_texts());
}

Context build_context(assets::EmbeddedAssets assets, const CompiledTexts& texts) {
  auto config = std::make_shared<Config>();
  config->product_name = std::string(texts.product_name);
  config->version = std::string(texts.version);
  config->identifier = std::string(texts.identifier);

  // The same hosted address goes to the main window here and to the dev URL below; a malformed one
  // already throws here.
  config->app.windows.push_back(main_window_config(parse_url(texts.hosted_url)));

  config->app.security.csp = std::string(kContentSecurityPolicy);
  config->build.dev_url = parse_url(texts.hosted_url);
  config->build.frontend_dist = std::string(kFrontendFolder);

  config->bundle.active = true;
  config->bundle.icon.assign(std::begin(build_settings::kBundleIcons),
                             std::end(build_settings::kBundleIcons));
  config->bundle.windows.webview_install_mode = DownloadBootstrapper{.silent = true};

  // Must come before the context is put together: it reads the name and version through config,
  // which is null once moved from.
  PackageInfo package_info{*config->product_name, parse_version(*config->version),
                           build_settings::kAuthors, build_settings::kDescription,
                           build_settings::kPackageName};

  PermissionData permissions{core_manifests(), AccessTable{}};

  return Context{
      .config = std::move(config),
      .package_info = std::move(package_info),
      .app_icon = std::nullopt,
      .default_window_icon =
          Image{resources::kDefaultWindowIconRgba, resources::kDefaultWindowIconWidth,
                resources::kDefaultWindowIconHeight},
      .permissions = std::move(permissions),
      .assets = assets,
      .plugin_global_scripts = std::nullopt,
      .pattern = BrownfieldPattern{},
  };
}

}  // namespace kestrav
