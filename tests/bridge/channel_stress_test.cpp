// Many channels sending from several threads while other threads fetch what they park.

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <regex>
#include <set>
#include <thread>

#include "bridge/eval_scripts.h"
#include "bridge/response_channel.h"
#include "bridge/transport.h"

namespace kestrav::bridge {
namespace {

// Hands evaluated scripts to whichever consumer thread asks next.
class ScriptQueue : public WebViewRef {
 public:
  std::string label() const override { return "main"; }
  std::string window_label() const override { return "main"; }
  bool evaluate_script(std::string script) override {
    {
      std::lock_guard lock(mutex_);
      scripts_.push_back(std::move(script));
    }
    ready_.notify_one();
    return true;
  }
  // Empty once closed and drained.
  std::string pop() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !scripts_.empty() || closed_; });
    if (scripts_.empty()) {
      return {};
    }
    std::string script = std::move(scripts_.front());
    scripts_.pop_front();
    return script;
  }
  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    ready_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::string> scripts_;
  bool closed_ = false;
};

// The payload every message of (channel, index) carries; large ones are parked.
std::string payload(int channel, int index) {
  std::string tag = std::to_string(channel) + ":" + std::to_string(index);
  std::size_t size = index % 3 == 0 ? 9000 : 10;
  return "[\"" + tag + std::string(size, '.') + "\"]";
}

TEST(ChannelStress, ConcurrentSendsAndFetchesLoseNothing) {
  constexpr int kProducers = 4;
  constexpr int kChannelsPerProducer = 8;
  constexpr int kMessages = 30;
  constexpr int kConsumers = 3;

  auto webview = std::make_shared<ScriptQueue>();
  Transport transport(TransportConfig{
      .invoke_key = "key",
      .access_table = {},
      .origin_rules = {},
      .find_webview = [&](std::string_view) { return webview; },
      .app_commands = {},
      .parse_in_background = {},
      .post_to_main = {},
      .background_room = {},
  });

  std::mutex results_mutex;
  std::map<int, std::vector<std::pair<int, std::string>>> received;  // callback id -> messages
  std::map<int, int> ends;
  std::multiset<std::uint32_t> fetched_ids;

  const std::regex fetch_form(
      "'Kestrav-Channel-Id': '(\\d+)'.*runCallback\\((\\d+), \\{ "
      "message: response, index: (\\d+) \\}");
  const std::regex inline_form("runCallback\\((\\d+), \\{ message: (.*), index: (\\d+) \\}\\)$");
  const std::regex end_form("runCallback\\((\\d+), \\{ end: true, index: (\\d+) \\}\\)$");

  std::vector<std::thread> consumers;
  for (int i = 0; i < kConsumers; ++i) {
    consumers.emplace_back([&] {
      for (std::string script = webview->pop(); !script.empty(); script = webview->pop()) {
        std::smatch m;
        if (std::regex_search(script, m, fetch_form)) {
          auto id = static_cast<std::uint32_t>(std::stoul(m[1]));
          http::Request request{.method = "POST",
                                .uri = "ipc://localhost/plugin%3A__KESTRAV_CHANNEL__%7Cfetch",
                                .headers = {{"Kestrav-Invoke-Key", "key"},
                                            {"Origin", "http://kestrav.localhost"},
                                            {"Kestrav-Callback", "1"},
                                            {"Kestrav-Error", "2"},
                                            {"Kestrav-Channel-Id", m[1]}},
                                .body = ""};
          std::string body;
          transport.handle_ipc_request(std::move(request), "main",
                                       [&](http::Response r) { body = std::move(r.body); });
          std::lock_guard lock(results_mutex);
          fetched_ids.insert(id);
          received[std::stoi(m[2])].emplace_back(std::stoi(m[3]), std::move(body));
        } else if (std::regex_search(script, m, inline_form)) {
          std::lock_guard lock(results_mutex);
          received[std::stoi(m[1])].emplace_back(std::stoi(m[3]), m[2]);
        } else if (std::regex_search(script, m, end_form)) {
          std::lock_guard lock(results_mutex);
          ends[std::stoi(m[1])] = std::stoi(m[2]);
        } else {
          ADD_FAILURE() << script;
        }
      }
    });
  }

  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      std::vector<std::unique_ptr<ResponseChannel>> channels;
      for (int c = 0; c < kChannelsPerProducer; ++c) {
        channels.push_back(std::make_unique<ResponseChannel>(ResponseChannel::Kind::indexed,
                                                             p * kChannelsPerProducer + c, webview,
                                                             transport.data_queue()));
      }
      for (int i = 0; i < kMessages; ++i) {
        for (int c = 0; c < kChannelsPerProducer; ++c) {
          channels[c]->send_json(payload(p * kChannelsPerProducer + c, i));
        }
      }
    });
  }
  for (auto& producer : producers) {
    producer.join();
  }
  webview->close();
  for (auto& consumer : consumers) {
    consumer.join();
  }

  constexpr int kChannels = kProducers * kChannelsPerProducer;
  ASSERT_EQ(received.size(), static_cast<std::size_t>(kChannels));
  for (auto& [channel, messages] : received) {
    std::sort(messages.begin(), messages.end());
    ASSERT_EQ(messages.size(), static_cast<std::size_t>(kMessages)) << channel;
    for (int i = 0; i < kMessages; ++i) {
      EXPECT_EQ(messages[i].first, i);
      EXPECT_EQ(messages[i].second, payload(channel, i));
    }
    EXPECT_EQ(ends[channel], kMessages);
  }
  std::set<std::uint32_t> unique_ids(fetched_ids.begin(), fetched_ids.end());
  EXPECT_EQ(unique_ids.size(), fetched_ids.size());
  EXPECT_EQ(fetched_ids.size(), static_cast<std::size_t>(kChannels * ((kMessages + 2) / 3)));
}

}  // namespace
}  // namespace kestrav::bridge
