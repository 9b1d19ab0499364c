#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/events/event_commands.h"
#include "bridge/events/snippets.h"
#include "tests/bridge/recording_webview.h"

namespace kestrav::bridge {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::string_view kNameReason =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

class EventCommandsTest : public ::testing::Test {
 protected:
  // The page's answer: the JSON text of a success, or the error text.
  struct Answer {
    bool ok;
    std::string text;
  };

  Answer call_with_body(std::string command, InvokeBody body, const std::string& webview) {
    std::optional<InvokeResult> result;
    std::string key = "plugin:event|" + command;
    family_.handler(Invocation{
        .command = std::move(command),
        .request = {.command_key = std::move(key),
                    .page_url = *Url::parse("https://app.quorvel.tech/"),
                    .body = std::move(body),
                    .headers = {},
                    .invoke_key = {}},
        .webview = webviews_.at(webview),
        .access = {},
        .data_queue = nullptr,
        .responder = Responder([&result](InvokeResult r) { result = std::move(r); }),
    });
    EXPECT_TRUE(result.has_value());
    if (result->kind() == InvokeResult::Kind::error) {
      return {false, result->error_value().get<std::string>()};
    }
    return {true, result->body()};
  }
  Answer call(std::string command, std::string_view json, const std::string& webview = "main") {
    return call_with_body(std::move(command), InvokeBody(nlohmann::json::parse(json)), webview);
  }

  std::map<std::string, std::shared_ptr<testing::RecordingWebView>, std::less<>> webviews_ = {
      {"main", std::make_shared<testing::RecordingWebView>("main")},
      {"other", std::make_shared<testing::RecordingWebView>("other")},
  };
  std::shared_ptr<EventChannel> channel_ = std::make_shared<EventChannel>();
  CommandFamily family_ = event_family(channel_);
};

TEST_F(EventCommandsTest, FamilyKnowsItsFourCommands) {
  EXPECT_EQ(family_.name, "event");
  EXPECT_THAT(family_.commands, ElementsAre("listen", "unlisten", "emit", "emit_to"));
}

TEST_F(EventCommandsTest, ArgumentFailuresInArgumentOrder) {
  struct Case {
    std::string command;
    std::string body;
    std::string expected;
  };
  const std::string bad_name = std::string(kNameReason);
  const std::vector<Case> cases = {
      {"listen", R"({})", "command listen missing required key event"},
      {"listen", R"({"event":"a.b","target":5})",
       "invalid args `event` for command `listen`: " + bad_name},
      {"listen", R"({"event":"my event"})",
       "invalid args `event` for command `listen`: " + bad_name},
      {"listen", R"({"event":7})",
       "invalid args `event` for command `listen`: expected a string, got number"},
      {"listen", R"({"event":"e"})", "command listen missing required key target"},
      {"listen", R"({"event":"e","target":{}})",
       "invalid args `target` for command `listen`: missing field `kind`"},
      {"listen", R"({"event":"e","target":{"kind":"Any"}})",
       "command listen missing required key handler"},
      {"listen", R"({"event":"e","target":{"kind":"Any"},"handler":-1})",
       "invalid args `handler` for command `listen`: expected an unsigned 32-bit integer, got -1"},
      {"listen", R"({"event":"e","target":{"kind":"Any"},"handler":4294967296})",
       "invalid args `handler` for command `listen`: expected an unsigned 32-bit integer, got "
       "4294967296"},
      {"unlisten", R"({"event":"e"})", "command unlisten missing required key eventId"},
      {"unlisten", R"({"event":"e","eventId":"1"})",
       "invalid args `eventId` for command `unlisten`: expected an unsigned 32-bit integer, got "
       "\"1\""},
      {"emit", R"({"event":"a.b"})", "invalid args `event` for command `emit`: " + bad_name},
      {"emit_to", R"({"event":"a.b","target":{"kind":"Nobody"}})",
       "invalid args `target` for command `emit_to`: unknown event target kind `Nobody`, expected "
       "one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, `WebviewWindow`"},
      {"emit_to", R"({"target":{"kind":"App"},"event":"a b"})",
       "invalid args `event` for command `emit_to`: " + bad_name},
  };
  for (const Case& c : cases) {
    Answer answer = call(c.command, c.body);
    EXPECT_FALSE(answer.ok) << c.body;
    EXPECT_EQ(answer.text, c.expected) << c.body;
  }
  Answer bytes = call_with_body("emit", InvokeBody(Bytes{"\x01"}), "main");
  EXPECT_EQ(bytes.text,
            "command emit expected a value for key event but the IPC call used a bytes payload");
  EXPECT_THAT(webviews_["main"]->scripts(), IsEmpty());
}

TEST_F(EventCommandsTest, ListenEmitAndUnlisten) {
  Answer first =
      call("listen", R"({"event":"kestrav://resize","target":{"kind":"Any"},"handler":9})");
  Answer second = call("listen", R"({"event":"","target":{"kind":"App"},"handler":10})", "other");
  EXPECT_TRUE(first.ok);
  EXPECT_EQ(first.text, "0");
  EXPECT_EQ(second.text, "1");
  EXPECT_THAT(webviews_["main"]->scripts(),
              ElementsAre(listen_snippet("kestrav://resize", R"({"kind":"Any"})", 9, 0)));

  // Absent and null payloads are null.
  EXPECT_EQ(call("emit", R"({"event":"kestrav://resize","payload":{"w":1}})").text, "null");
  EXPECT_EQ(call("emit", R"({"event":"kestrav://resize"})").text, "null");
  EXPECT_EQ(
      call("emit_to", R"({"target":{"kind":"Window","label":"x"},"event":"","payload":null})").text,
      "null");
  const std::vector<std::uint32_t> first_id = {0};
  const std::vector<std::uint32_t> none = {};
  EXPECT_THAT(webviews_["main"]->scripts(),
              ElementsAre(::testing::_, emit_snippet("kestrav://resize", R"({"w":1})", first_id),
                          emit_snippet("kestrav://resize", "null", first_id)));
  EXPECT_THAT(webviews_["other"]->scripts(),
              ElementsAre(::testing::_, emit_snippet("", "null", none)));

  EXPECT_EQ(call("unlisten", R"({"event":"kestrav://resize","eventId":0})").text, "null");
  EXPECT_EQ(call("unlisten", R"({"event":"kestrav://resize","eventId":77})").text, "null");
  call("emit", R"({"event":"kestrav://resize"})");
  EXPECT_EQ(webviews_["main"]->scripts().size(), 3u);
}

TEST_F(EventCommandsTest, ListenFailsWhenItsSnippetCannotBeRequested) {
  webviews_["other"]->gone = true;
  Answer answer = call("listen", R"({"event":"e","target":{"kind":"Any"},"handler":9})", "other");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, "cannot evaluate the listen script in web view other: its page is gone");
  webviews_["other"]->gone = false;
  call("emit", R"({"event":"e"})");
  EXPECT_THAT(webviews_["other"]->scripts(), IsEmpty());
}

}  // namespace
}  // namespace kestrav::bridge
