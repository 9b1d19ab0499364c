#include "assets/csp.h"

#include <gtest/gtest.h>

#include "configured_policy.h"

namespace kestrav::assets {
namespace {

using testing::kConfiguredPolicy;

// Nonces 1, 2, 3, ... in the order they are drawn.
NonceSource counting_nonces() {
  return [next = std::uint64_t{0}]() mutable { return ++next; };
}

CspDocument apply(std::string document, std::string_view policy, CspHashes hashes = {},
                  const CspModificationSwitch& disable = false) {
  return apply_csp(std::move(document), parse_csp(policy), hashes, disable, counting_nonces());
}

TEST(Csp, ParsesAndRendersInConfiguredOrder) {
  ASSERT_EQ(kConfiguredPolicy.size(), 302u);
  EXPECT_EQ(render_csp(parse_csp(kConfiguredPolicy)), kConfiguredPolicy);

  CspDirectives parsed = parse_csp("  a x y ;b;; a z ; ");
  EXPECT_EQ(parsed, (CspDirectives{{"a", {"z"}}, {"b", {}}}));
  // A directive without sources keeps the space after its name.
  EXPECT_EQ(render_csp(parsed), "a z; b ");
}

TEST(Csp, ThisBuildsPageGetsItsHashAtTheEndOfScriptSrc) {
  const CspHash page_hash[] = {{CspHashKind::script, "'sha256-PAGE='"}};
  CspDocument out = apply("<script>go()</script>", kConfiguredPolicy, {{}, page_hash});
  EXPECT_EQ(out.document, "<script>go()</script>");
  EXPECT_EQ(out.header,
            "default-src 'self' https: wss: data: blob:; script-src 'self' 'unsafe-inline' "
            "'unsafe-eval' https: 'sha256-PAGE='; style-src 'self' 'unsafe-inline' https:; "
            "img-src 'self' data: blob: https: http:; connect-src 'self' https: wss: ws:; "
            "font-src 'self' data: https:; media-src 'self' https: blob:; frame-src 'self' https:");
}

TEST(Csp, NoncesReplaceEveryMarkerAndFollowSelfBeforeTheHashes) {
  const CspHash global[] = {{CspHashKind::script, "'sha256-G='"}};
  const CspHash own[] = {{CspHashKind::style, "'sha256-S='"}, {CspHashKind::script, "'sha256-D='"}};
  CspDocument out = apply(
      "<script nonce=\"__KESTRAV_SCRIPT_NONCE__\"></script><style "
      "nonce=\"__KESTRAV_STYLE_NONCE__\"></style><script nonce=\"__KESTRAV_SCRIPT_NONCE__\">",
      "default-src 'none'; script-src https:", {global, own});
  // Script nonces are drawn first, in document order, then the style nonce.
  EXPECT_EQ(out.document,
            "<script nonce=\"1\"></script><style nonce=\"3\"></style><script nonce=\"2\">");
  EXPECT_EQ(out.header,
            "default-src 'none'; script-src https: 'self' 'nonce-1' 'nonce-2' 'sha256-G=' "
            "'sha256-D='; style-src 'self' 'nonce-3' 'sha256-S='");
}

TEST(Csp, DirectivesAreTouchedOnlyWhenThereIsSomethingToAdd) {
  CspDocument out = apply("<p>no markers</p>", "script-src https:; style-src https:");
  EXPECT_EQ(out.header, "script-src https:; style-src https:");
}

TEST(Csp, ModificationSwitchLeavesDirectivesAndMarkersAlone) {
  const std::string document =
      "<script nonce=\"__KESTRAV_SCRIPT_NONCE__\"></script>"
      "<style nonce=\"__KESTRAV_STYLE_NONCE__\"></style>";
  const CspHash own[] = {{CspHashKind::script, "'sha256-D='"}, {CspHashKind::style, "'sha256-S='"}};
  const std::string_view policy = "script-src 'self'; style-src 'self'";

  CspDocument all = apply(document, policy, {{}, own}, true);
  EXPECT_EQ(all.document, document);
  EXPECT_EQ(all.header, policy);

  CspDocument script_only =
      apply(document, policy, {{}, own}, std::vector<std::string>{"script-src"});
  EXPECT_EQ(script_only.document,
            "<script nonce=\"__KESTRAV_SCRIPT_NONCE__\"></script><style nonce=\"1\"></style>");
  EXPECT_EQ(script_only.header, "script-src 'self'; style-src 'self' 'nonce-1' 'sha256-S='");

  CspDocument flag_off = apply(document, policy, {{}, own}, false);
  EXPECT_EQ(flag_off.header,
            "script-src 'self' 'nonce-1' 'sha256-D='; style-src 'self' 'nonce-2' 'sha256-S='");
}

}  // namespace
}  // namespace kestrav::assets
