#include "context/fixed_runtime.h"

#include <gtest/gtest.h>

#include "context/context.h"

namespace kestrav {
namespace {

TEST(FixedRuntime, ThisBuildSetsNothing) {
  const Context context = build_context({});
  EXPECT_FALSE(fixed_runtime_variable(*context.config, "/opt/quorvel", "/"));
}

TEST(FixedRuntime, PointsTheLoaderAtTheFolderBesideTheExecutable) {
  const Context context = build_context({});
  Config config = *context.config;
  config.bundle.windows.webview_install_mode = FixedRuntime{"runtime/webview"};
  const auto variable = fixed_runtime_variable(config, "/opt/quorvel", "/");
  ASSERT_TRUE(variable);
  EXPECT_EQ(variable->name, "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER");
  EXPECT_EQ(variable->value, "/opt/quorvel/runtime/webview");
}

TEST(FixedRuntime, OtherInstallModesSetNothing) {
  Config config;
  for (const WebviewInstallMode& mode :
       {WebviewInstallMode{EmbedBootstrapper{}}, WebviewInstallMode{OfflineInstaller{}},
        WebviewInstallMode{SkipRuntimeInstall{}}}) {
    config.bundle.windows.webview_install_mode = mode;
    EXPECT_FALSE(fixed_runtime_variable(config, "/opt/quorvel", "/"));
  }
}

}  // namespace
}  // namespace kestrav
