#pragma once
// The application context: everything the shell needs from this program, fixed at build time.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "assets/embedded_assets.h"
#include "base/semver.h"
#include "context/config.h"
#include "context/permissions.h"

namespace kestrav {

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};

// RGBA pixels, rows top to bottom, not premultiplied; referenced in place.
struct Image {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct Context {
  std::shared_ptr<const Config> config;
  PackageInfo package_info;
  std::optional<std::span<const std::uint8_t>> app_icon;
  std::optional<Image> default_window_icon;
  PermissionData permissions;
  assets::EmbeddedAssets assets;
  std::optional<std::string> plugin_global_scripts;
  Pattern pattern = BrownfieldPattern{};
};

// The compiled-in texts that can fail to parse; this build's come from the build settings.
struct CompiledTexts {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  std::string_view hosted_url;
};
CompiledTexts this_build_texts();

// A compiled-in text did not parse; what() is the whole failure message.
class ContextBuildError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws ContextBuildError.
Context build_context(assets::EmbeddedAssets assets);
Context build_context(assets::EmbeddedAssets assets, const CompiledTexts& texts);

}  // namespace kestrav
