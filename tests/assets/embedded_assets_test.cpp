#include "assets/embedded_assets.h"

#include <gtest/gtest.h>

#include <random>

#include "assets/brotli_stream.h"
#include "test_assets.h"

namespace kestrav::assets {
namespace {

using testing::compress;
using testing::TestAssets;

std::string incompressible(std::size_t size) {
  std::mt19937 random(7);
  std::string data(size, '\0');
  for (char& c : data)
    c = static_cast<char>(random());
  return data;
}

TEST(BrotliStream, DecompressesStreamsLargerThanItsBuffers) {
  for (const std::string& data : {std::string(), std::string(100000, 'a'), incompressible(20000)}) {
    std::optional<std::string> out = decompress_brotli(compress(data));
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, data);
  }
}

TEST(BrotliStream, RejectsBrokenStreams) {
  std::vector<std::uint8_t> whole = compress(incompressible(10000));
  std::vector<std::uint8_t> truncated(whole.begin(), whole.end() - 1);
  std::vector<std::uint8_t> trailing = whole;
  trailing.push_back(0);
  std::vector<std::uint8_t> reserved_window = {0x11, 0x00, 0x00};
  for (const auto& stream : {std::vector<std::uint8_t>{}, truncated, trailing, reserved_window})
    EXPECT_FALSE(decompress_brotli(stream)) << stream.size();
}

TEST(EmbeddedAssets, LooksUpByExactKeyOnly) {
  TestAssets assets;
  assets.add("/index.html", "<p>hi").add("/a/b.js", "x()");
  EmbeddedAssets table = assets.table();
  EXPECT_EQ(table.get("/index.html"), "<p>hi");
  EXPECT_EQ(table.get("/a/b.js"), "x()");
  for (std::string_view absent : {"index.html", "/INDEX.html", "/a", "/a/b.js/", ""})
    EXPECT_FALSE(table.get(absent)) << absent;
}

TEST(EmbeddedAssets, StreamThatFailsToDecompressCountsAsAbsent) {
  TestAssets assets;
  assets.add_compressed("/broken.html", {0xFF, 0x00, 0x12});
  EXPECT_FALSE(assets.table().get("/broken.html"));
}

TEST(EmbeddedAssets, HashesAreTheGlobalOnesAndTheDocumentsOwn) {
  TestAssets assets;
  assets.add("/a.html", "", {{CspHashKind::script, "'sha256-A'"}})
      .add("/b.html", "")
      .global({{CspHashKind::style, "'sha256-G'"}});
  EmbeddedAssets table = assets.table();
  CspHashes a = table.csp_hashes("/a.html");
  ASSERT_EQ(a.global.size(), 1u);
  EXPECT_EQ(a.global[0].source, "'sha256-G'");
  ASSERT_EQ(a.document.size(), 1u);
  EXPECT_EQ(a.document[0].source, "'sha256-A'");
  EXPECT_TRUE(table.csp_hashes("/b.html").document.empty());
  EXPECT_EQ(table.csp_hashes("/missing.html").global.size(), 1u);
}

}  // namespace
}  // namespace kestrav::assets
