// The decisions the Windows packages take before they run Microsoft's bootstrapper: when the
// runtime counts as installed, and whose signature lets the bootstrapper run.

#include "packaging/windows/setup_support/runtime_rules.h"

#include <gtest/gtest.h>

namespace kestrav::setup {
namespace {

TEST(SetupRules, RuntimeVersionCountsWhenNamed) {
  EXPECT_TRUE(runtime_version_counts(L"143.0.3650.58"));
  EXPECT_TRUE(runtime_version_counts(L"1.0.0.0"));
  // An uninstalled runtime leaves an empty value or 0.0.0.0 behind.
  EXPECT_FALSE(runtime_version_counts(L""));
  EXPECT_FALSE(runtime_version_counts(L"0.0.0.0"));
}

TEST(SetupRules, SignerMatchesOnlyTheExpectedNameInBothFields) {
  const std::wstring_view microsoft = L"Microsoft Corporation";
  struct Case {
    std::wstring_view common_name, organization, expected;
    bool matches;
  } cases[] = {
      {microsoft, microsoft, microsoft, true},
      {microsoft, L"Contoso Ltd", microsoft, false},
      {L"Contoso Ltd", microsoft, microsoft, false},
      {microsoft, L"", microsoft, false},
      {L"microsoft corporation", L"microsoft corporation", microsoft, false},
      {L"Microsoft Corporation ", microsoft, microsoft, false},
      // Nothing is expected: nothing matches, an empty name included.
      {L"", L"", L"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(signer_matches(c.common_name, c.organization, c.expected), c.matches)
        << std::wstring(c.common_name).c_str() << " / " << std::wstring(c.organization).c_str();
  }
}

}  // namespace
}  // namespace kestrav::setup
