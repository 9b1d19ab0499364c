#include "base/semver.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace kestrav {
namespace {

struct Valid {
  const char* text;
  SemVer expected;
};

TEST(SemVer, ParsesValidVersions) {
  const Valid cases[] = {
      {"0.1.0", {0, 1, 0, {}, {}}},
      {"1.2.3", {1, 2, 3, {}, {}}},
      {"10.20.30", {10, 20, 30, {}, {}}},
      {"1.0.0-alpha", {1, 0, 0, {"alpha"}, {}}},
      {"1.0.0-alpha.1", {1, 0, 0, {"alpha", "1"}, {}}},
      {"1.0.0-0.3.7", {1, 0, 0, {"0", "3", "7"}, {}}},
      {"1.0.0-x.7.z.92", {1, 0, 0, {"x", "7", "z", "92"}, {}}},
      {"1.0.0-x-y-z.--", {1, 0, 0, {"x-y-z", "--"}, {}}},
      {"1.0.0-0abc", {1, 0, 0, {"0abc"}, {}}},
      {"1.0.0+20130313144700", {1, 0, 0, {}, {"20130313144700"}}},
      {"1.0.0-beta+exp.sha.5114f85", {1, 0, 0, {"beta"}, {"exp", "sha", "5114f85"}}},
      {"1.0.0+001", {1, 0, 0, {}, {"001"}}},
      {"18446744073709551615.0.0", {18446744073709551615u, 0, 0, {}, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const SemVer version = SemVer::parse(c.text);
    EXPECT_EQ(version, c.expected);
    EXPECT_EQ(version.to_string(), c.text);
  }
}

TEST(SemVer, RejectsInvalidVersionsNamingTheProblem) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "empty string, expected a semantic version"},
      {"1", "unexpected end of input after major version number"},
      {"1.2", "unexpected end of input after minor version number"},
      {"1.2.", "unexpected end of input while parsing patch version number"},
      {"v1.2.3", "unexpected character 'v' while parsing major version number"},
      {"1.x.3", "unexpected character 'x' while parsing minor version number"},
      {"1,2.3", "unexpected character ',' after major version number"},
      {"01.2.3", "invalid leading zero in major version number"},
      {"1.02.3", "invalid leading zero in minor version number"},
      {"1.2.00", "invalid leading zero in patch version number"},
      {"1.2.3.4", "unexpected character '.' after patch version number"},
      {"1.2.3 ", "unexpected character ' ' after patch version number"},
      {"1.2.3\n", "unexpected byte 0x0a after patch version number"},
      {"1.2.3-", "empty identifier in pre-release"},
      {"1.2.3-a..b", "empty identifier in pre-release"},
      {"1.2.3-01", "invalid leading zero in pre-release identifier \"01\""},
      {"1.2.3-a_b", "unexpected character '_' after pre-release"},
      {"1.2.3-$", "unexpected character '$' in pre-release"},
      {"1.2.3+", "empty identifier in build metadata"},
      {"1.2.3+a.", "empty identifier in build metadata"},
      {"1.2.3+a+b", "unexpected character '+' after build metadata"},
      {"18446744073709551616.0.0", "major version number exceeds the largest 64-bit number"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    try {
      SemVer::parse(text);
      ADD_FAILURE() << "parsed";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

}  // namespace
}  // namespace kestrav
