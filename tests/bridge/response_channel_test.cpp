#include "bridge/response_channel.h"

#include <gtest/gtest.h>

#include <regex>

#include "bridge/eval_scripts.h"
#include "recording_webview.h"

namespace kestrav::bridge {
namespace {

using testing::RecordingWebView;

// The data id named by a fetch script.
std::uint32_t data_id_of(const std::string& script) {
  std::smatch match;
  EXPECT_TRUE(std::regex_search(script, match, std::regex("'Kestrav-Channel-Id': '(\\d+)'")))
      << script;
  return static_cast<std::uint32_t>(std::stoul(match[1]));
}

class ResponseChannelTest : public ::testing::Test {
 protected:
  std::shared_ptr<RecordingWebView> webview = std::make_shared<RecordingWebView>();
  std::shared_ptr<ChannelDataQueue> queue = std::make_shared<ChannelDataQueue>();
};

TEST_F(ResponseChannelTest, PlainChannelInlinesBelowTheThresholds) {
  ResponseChannel channel(ResponseChannel::Kind::plain, 9, webview, queue);
  std::string json_8191 = "[\"" + std::string(8191 - 4, 'a') + "\"]";
  channel.send_json(json_8191);
  channel.send_bytes(std::string(1023, '\x01'));
  std::string bytes_text = "[" + std::string(1023 * 2 - 1, ',') + "]";
  for (std::size_t i = 1; i < bytes_text.size(); i += 2) {
    bytes_text[i] = '1';
  }
  auto scripts = webview->scripts();
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[0], callback_call(9, json_8191));
  EXPECT_EQ(scripts[1], "window.__KESTRAV_INTERNALS__.runCallback(9, new Uint8Array(" + bytes_text +
                            ").buffer)");
}

TEST_F(ResponseChannelTest, LargeMessagesWaitInTheQueueUntilFetchedOnce) {
  ResponseChannel channel(ResponseChannel::Kind::plain, 9, webview, queue);
  std::string json_8192 = "[\"" + std::string(8192 - 4, 'a') + "\"]";
  channel.send_json(json_8192);
  channel.send_bytes(std::string(1024, '\x02'));
  auto scripts = webview->scripts();
  ASSERT_EQ(scripts.size(), 2u);
  std::uint32_t json_id = data_id_of(scripts[0]);
  std::uint32_t bytes_id = data_id_of(scripts[1]);
  EXPECT_EQ(bytes_id, json_id + 1);
  EXPECT_EQ(scripts[0], fetch_script(9, json_id));
  EXPECT_EQ(scripts[1], fetch_script(9, bytes_id));

  // Only the web view the data was made for gets it.
  EXPECT_FALSE(queue->take(json_id, "other"));
  auto json = queue->take(json_id, "main");
  ASSERT_TRUE(json);
  EXPECT_EQ(json->kind, ChannelData::Kind::json);
  EXPECT_EQ(json->data, json_8192);
  EXPECT_FALSE(queue->take(json_id, "main"));
  auto bytes = queue->take(bytes_id, "main");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->kind, ChannelData::Kind::bytes);
  EXPECT_EQ(bytes->data, std::string(1024, '\x02'));
}

TEST_F(ResponseChannelTest, ForgettingAWebViewDropsOnlyItsEntries) {
  const std::uint32_t mine = *queue->put("main", {ChannelData::Kind::json, "[1]"});
  const std::uint32_t theirs = *queue->put("other", {ChannelData::Kind::json, "[2]"});
  queue->forget("main");
  EXPECT_FALSE(queue->take(mine, "main"));
  EXPECT_TRUE(queue->take(theirs, "other"));
}

TEST_F(ResponseChannelTest, DataIsStoredOnlyForTheCurrentDocumentAndNeverOverALiveEntry) {
  webview->replaced = true;
  ResponseChannel(ResponseChannel::Kind::plain, 9, webview, queue)
      .send_json(std::string(9000, ' '));
  EXPECT_TRUE(webview->scripts().empty());
  EXPECT_FALSE(queue->put("main", {ChannelData::Kind::json, "[1]"}, [] { return false; }));

  // The counter wraps past ids still held.
  std::uint32_t counter = 0xFFFFFFFE;
  ChannelDataQueue wrapping([&counter] { return counter++; });
  EXPECT_EQ(wrapping.put("main", {ChannelData::Kind::json, "[1]"}), 0xFFFFFFFEu);
  EXPECT_EQ(wrapping.put("main", {ChannelData::Kind::json, "[2]"}), 0xFFFFFFFFu);
  EXPECT_EQ(wrapping.put("main", {ChannelData::Kind::json, "[3]"}), 0u);
  counter = 0xFFFFFFFE;
  EXPECT_EQ(wrapping.put("main", {ChannelData::Kind::json, "[4]"}), 1u);
  EXPECT_EQ(wrapping.take(0xFFFFFFFE, "main")->data, "[1]");
  EXPECT_EQ(wrapping.take(0, "main")->data, "[3]");
}

TEST_F(ResponseChannelTest, IndexedChannelNumbersMessagesAndEnds) {
  std::uint32_t large_id = 0;
  {
    ResponseChannel channel(ResponseChannel::Kind::indexed, 3, webview, queue);
    channel.send_json("\"a\"");
    channel.send_bytes("\x07");
    channel.send_bytes(std::string(2000, 'z'));
    large_id = data_id_of(webview->scripts().back());
  }
  auto scripts = webview->scripts();
  ASSERT_EQ(scripts.size(), 4u);
  EXPECT_EQ(scripts[0],
            "window.__KESTRAV_INTERNALS__.runCallback(3, { message: \"a\", index: 0 })");
  EXPECT_EQ(scripts[1],
            "window.__KESTRAV_INTERNALS__.runCallback(3, { message: new Uint8Array([7]).buffer, "
            "index: 1 })");
  EXPECT_EQ(scripts[2], indexed_fetch_script(3, large_id, 2));
  EXPECT_EQ(scripts[3], "window.__KESTRAV_INTERNALS__.runCallback(3, { end: true, index: 3 })");
}

}  // namespace
}  // namespace kestrav::bridge
