#include "shell/top_frame_messages.h"

#include <gtest/gtest.h>

namespace kestrav::platform {
namespace {

TEST(TopFrameMessages, OnlyMessagesBehindTheSecretAreTheTopFrames) {
  const std::string secret = make_top_frame_secret();
  ASSERT_EQ(secret.size(), 32u);
  EXPECT_NE(secret, make_top_frame_secret());
  EXPECT_EQ(top_frame_message(secret + "{\"cmd\":1}", secret), "{\"cmd\":1}");
  EXPECT_EQ(top_frame_message(secret, secret), "");
  for (const std::string& other :
       {std::string("{\"cmd\":1}"), secret.substr(1) + "{}", secret.substr(0, 31), std::string()}) {
    EXPECT_FALSE(top_frame_message(other, secret)) << other;
  }
  EXPECT_FALSE(top_frame_message("{}", ""));
}

}  // namespace
}  // namespace kestrav::platform
