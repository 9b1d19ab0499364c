// The shell's scheme addresses in both forms.

#include "base/scheme_address.h"

#include <gtest/gtest.h>

namespace kestrav {
namespace {

TEST(SchemeAddress, HttpFormAndCustomSchemeForm) {
  EXPECT_EQ(http_form_prefix("ipc", false), "http://ipc.");
  EXPECT_EQ(http_form_prefix("ipc", true), "https://ipc.");
  EXPECT_EQ(scheme_base("kestrav", /*http_form=*/true, false), "http://kestrav.localhost");
  EXPECT_EQ(scheme_base("kestrav", /*http_form=*/true, true), "https://kestrav.localhost");
  // The custom-scheme form has no https variant.
  EXPECT_EQ(scheme_base("ipc", /*http_form=*/false, true), "ipc://localhost");
}

}  // namespace
}  // namespace kestrav
