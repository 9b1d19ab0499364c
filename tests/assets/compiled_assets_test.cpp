#include "assets/compiled_assets.h"

#include <gtest/gtest.h>
#include <nettle/base64.h>
#include <nettle/sha2.h>

namespace kestrav::assets {
namespace {

constexpr std::string_view kHostedUrl = QUORVEL_HOSTED_URL;

std::string expected_page(std::string_view hosted_url) {
  return "<!DOCTYPE html><html><head>\n"
         "  <meta charset=\"utf-8\">\n"
         "  <title>Quorvel</title>\n"
         "  <script>window.location.href = '" +
         std::string(hosted_url) +
         "';</script>\n"
         "</head>\n"
         "<body>\n"
         "  <p>Loading Quorvel...</p>\n"
         "\n"
         "\n"
         "</body></html>";
}

std::string sha256_source(std::string_view text) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, text.size(), reinterpret_cast<const std::uint8_t*>(text.data()));
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&context, sizeof digest, digest);
  char base64[BASE64_ENCODE_RAW_LENGTH(SHA256_DIGEST_SIZE)];
  base64_encode_raw(base64, sizeof digest, digest);
  return "'sha256-" + std::string(base64, sizeof base64) + "'";
}

TEST(CompiledAssets, HoldsTheRedirectPageToTheHostedAddress) {
  EmbeddedAssets assets = compiled_assets();
  ASSERT_EQ(assets.assets.size(), 1u);
  std::optional<std::string> page = assets.get("/index.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(*page, expected_page(kHostedUrl));
  if (kHostedUrl == "https://app.quorvel.tech") {
    EXPECT_EQ(page->size(), 207u);
  }
  EXPECT_TRUE(assets.global_hashes.empty());
}

TEST(CompiledAssets, StreamDeclaresA22BitWindow) {
  std::uint8_t first = compiled_assets().assets[0].compressed[0];
  // WBITS: a set low bit, then three bits n with 17 + n bits of window.
  EXPECT_EQ(first & 1, 1);
  EXPECT_EQ(17 + ((first >> 1) & 7), 22);
}

TEST(CompiledAssets, PageHashMatchesItsInlineScript) {
  EmbeddedAssets assets = compiled_assets();
  std::string page = *assets.get("/index.html");
  std::size_t start = page.find("<script>") + 8;
  std::string_view script = std::string_view(page).substr(start, page.find("</script>") - start);
  ASSERT_EQ(script, "window.location.href = '" + std::string(kHostedUrl) + "';");

  CspHashes hashes = assets.csp_hashes("/index.html");
  ASSERT_EQ(hashes.document.size(), 1u);
  EXPECT_EQ(hashes.document[0].kind, CspHashKind::script);
  EXPECT_EQ(hashes.document[0].source, sha256_source(script));
  if (kHostedUrl == "https://app.quorvel.tech") {
    EXPECT_EQ(hashes.document[0].source, "'sha256-ypjg1jROvQvadd4alRWxxaiByVSwF9qUBehVh1NRNOc='");
  }
}

}  // namespace
}  // namespace kestrav::assets
