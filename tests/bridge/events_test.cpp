#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bridge/events/emit_selection.h"
#include "bridge/events/event_channel.h"
#include "bridge/events/event_family_script.h"
#include "bridge/events/event_name.h"
#include "bridge/events/event_target.h"
#include "bridge/events/snippets.h"
#include "bridge/events/window_event_names.h"
#include "logging_views.h"

namespace kestrav::bridge {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

TEST(EventNameTest, AlphanumericAndFourMarks) {
  const std::vector<std::string> valid = {
      "",          "kestrav://resize", "a-b/c:d_e",
      "Événement",  // Latin letters beyond ASCII
      "日本語",     // ideographs, a range given by its first and last line
      "٣४",         // decimal digits of other scripts (Nd)
      "Ⅻ",          // letter numbers (Nl)
      "½²",         // other numbers (No)
      "ª\u0345",    // alphabetic without being a letter: a combining mark that is Alphabetic
  };
  for (const auto& name : valid) {
    EXPECT_TRUE(is_valid_event_name(name)) << name;
  }
  const std::vector<std::string> invalid = {
      "my event",
      "a.b",
      "a'b",
      "a\"b",
      "a\\b",
      "tab\t",
      "😀",
      "a\u2028b",
      "\u0301",
      "\xff",
      "\xc3",
      "\xc0\xaf",      // overlong "/"
      "\xed\xa0\x80",  // a surrogate
      std::string("a\0b", 3),
  };
  for (const auto& name : invalid) {
    EXPECT_FALSE(is_valid_event_name(name)) << name;
  }
}

TEST(EventTargetTest, JsonTaggedByKind) {
  const std::vector<std::pair<EventTarget, std::string>> cases = {
      {EventTarget::any(), R"({"kind":"Any"})"},
      {EventTarget::app(), R"({"kind":"App"})"},
      {EventTarget::any_label("main"), R"({"kind":"AnyLabel","label":"main"})"},
      {EventTarget::window("main"), R"({"kind":"Window","label":"main"})"},
      {EventTarget::webview("w"), R"({"kind":"Webview","label":"w"})"},
      {EventTarget::webview_window("m"), R"({"kind":"WebviewWindow","label":"m"})"},
  };
  for (const auto& [target, json] : cases) {
    EXPECT_EQ(to_json_value(target).dump(), json);
    std::string reason;
    auto read = event_target_from_json(nlohmann::json::parse(json), reason);
    ASSERT_TRUE(read.has_value()) << json;
    EXPECT_EQ(*read, target);
  }
}

TEST(EventTargetTest, RefusesMalformedTargetsWithAReason) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"("Any")", "expected an event target object, got string"},
      {R"({})", "missing field `kind`"},
      {R"({"kind":"Everyone"})",
       "unknown event target kind `Everyone`, expected one of `Any`, `AnyLabel`, `App`, "
       "`Window`, `Webview`, `WebviewWindow`"},
      {R"({"kind":1})",
       "unknown event target kind `number`, expected one of `Any`, `AnyLabel`, `App`, `Window`, "
       "`Webview`, `WebviewWindow`"},
      {R"({"kind":")" + std::string(100, 'K') + R"("})",
       "unknown event target kind `" + std::string(40, 'K') +
           "...`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, `WebviewWindow`"},
      {R"({"kind":"Window"})", "missing field `label`"},
      {R"({"kind":"Webview","label":null})",
       "invalid type for field `label`: expected a string, got null"},
  };
  for (const auto& [json, expected] : cases) {
    std::string reason;
    EXPECT_FALSE(event_target_from_json(nlohmann::json::parse(json), reason).has_value()) << json;
    EXPECT_EQ(reason, expected) << json;
  }
  std::string reason;
  auto extra = event_target_from_json(nlohmann::json::parse(R"({"kind":"Any","label":5})"), reason);
  EXPECT_EQ(extra, EventTarget::any());
}

// Which of these listener targets each emit form reaches.
TEST(EmitSelectionTest, SelectionTable) {
  const std::vector<std::pair<std::string, EventTarget>> listeners = {
      {"Any", EventTarget::any()},
      {"App", EventTarget::app()},
      {"AnyLabel(main)", EventTarget::any_label("main")},
      {"Window(main)", EventTarget::window("main")},
      {"Webview(main)", EventTarget::webview("main")},
      {"WebviewWindow(main)", EventTarget::webview_window("main")},
      {"AnyLabel(other)", EventTarget::any_label("other")},
      {"Window(other)", EventTarget::window("other")},
      {"Webview(mainx)", EventTarget::webview("mainx")},
  };
  const std::set<std::string> everyone = {"Any",
                                          "App",
                                          "AnyLabel(main)",
                                          "Window(main)",
                                          "Webview(main)",
                                          "WebviewWindow(main)",
                                          "AnyLabel(other)",
                                          "Window(other)",
                                          "Webview(mainx)"};
  const std::vector<std::pair<EmitSelection, std::set<std::string>>> forms = {
      {EmitSelection::all(), everyone},
      {EmitSelection::to(EventTarget::any()), everyone},
      {EmitSelection::to(EventTarget::any_label("main")),
       {"Any", "AnyLabel(main)", "Window(main)", "Webview(main)", "WebviewWindow(main)"}},
      {EmitSelection::to(EventTarget::window("main")), {"Any", "Window(main)", "AnyLabel(main)"}},
      {EmitSelection::to(EventTarget::webview("main")), {"Any", "Webview(main)", "AnyLabel(main)"}},
      {EmitSelection::to(EventTarget::webview_window("main")),
       {"Any", "WebviewWindow(main)", "AnyLabel(main)"}},
      {EmitSelection::to(EventTarget::app()), {"Any", "App"}},
      {EmitSelection::to_window("main"), {"Any", "Window(main)", "WebviewWindow(main)"}},
      {EmitSelection::to_webview("main"), {"Any", "Webview(main)", "WebviewWindow(main)"}},
  };
  for (std::size_t i = 0; i < forms.size(); ++i) {
    std::set<std::string> reached;
    for (const auto& [name, target] : listeners) {
      if (forms[i].first.selects(target)) {
        reached.insert(name);
      }
    }
    EXPECT_EQ(reached, forms[i].second) << "form " << i;
  }
}

TEST(SnippetsTest, Texts) {
  const std::array<std::uint32_t, 2> ids = {0, 3};
  EXPECT_EQ(emit_snippet("kestrav://resize", R"({"width":1,"height":2})", ids),
            "(function () { const fn = window['__internal_unstable_listeners_function_id__']; fn "
            "&& fn({event: 'kestrav://resize', payload: {\"width\":1,\"height\":2}}, [0,3]) })()");
  EXPECT_EQ(emit_snippet("e", "null", {}),
            "(function () { const fn = window['__internal_unstable_listeners_function_id__']; fn "
            "&& fn({event: 'e', payload: null}, []) })()");
  EXPECT_EQ(
      listen_snippet("a:b", R"({"kind":"Any"})", 4000000000u, 7),
      "(function () { if (window['__internal_unstable_listeners_object_id__'] === undefined) { "
      "Object.defineProperty(window, '__internal_unstable_listeners_object_id__', { value: "
      "Object.create(null) }) } if (window['__internal_unstable_listeners_object_id__']['a:b'] "
      "=== undefined) { Object.defineProperty(window['__internal_unstable_listeners_object_id__'], "
      "'a:b', { value: Object.create(null) }) } "
      "Object.defineProperty(window['__internal_unstable_listeners_object_id__']['a:b'], '7', { "
      "value: { target: {\"kind\":\"Any\"}, handlerId: 4000000000 }, configurable: true }) })()");
  EXPECT_EQ(unlisten_snippet("event", "eventId"),
            "(function () { const listeners = "
            "(window['__internal_unstable_listeners_object_id__'] || {})[event]; const record = "
            "listeners && listeners[eventId]; if (record) { "
            "window.__KESTRAV_INTERNALS__.unregisterCallback(record.handlerId) } })()");
  EXPECT_THAT(event_family_script(), HasSubstr("unregisterListener: (event, eventId) => " +
                                               unlisten_snippet("event", "eventId") + " }"));
}

class EventChannelTest : public ::testing::Test {
 protected:
  // Scripts by web view, in the order they were requested.
  testing::ScriptLog evaluated_;
  testing::LoggingViews view{evaluated_};
  EventChannel channel_;

  std::string emitted(std::string_view event, std::string_view payload,
                      std::vector<std::uint32_t> ids) {
    return emit_snippet(event, payload, ids);
  }
};

TEST_F(EventChannelTest, ListenRequestsTheSnippetAndGivesCountedIds) {
  const auto first = channel_.listen(view("main"), "kestrav://resize", EventTarget::any(), 11);
  const auto second = channel_.listen(view("main"), "kestrav://resize", EventTarget::any(), 12);
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(second, 1u);
  EXPECT_EQ(channel_.listen_native("x", EventTarget::any(), [](const NativeEvent&) {}), 2u);
  EXPECT_THAT(
      evaluated_,
      ElementsAre(Pair("main", listen_snippet("kestrav://resize", R"({"kind":"Any"})", 11, 0)),
                  Pair("main", listen_snippet("kestrav://resize", R"({"kind":"Any"})", 12, 1))));
}

TEST_F(EventChannelTest, EmitReachesEveryWebViewThatListens) {
  channel_.listen(view("a"), "e", EventTarget::any(), 1);
  channel_.listen(view("a"), "e", EventTarget::window("main"), 2);
  channel_.listen(view("b"), "e", EventTarget::webview("b"), 3);
  channel_.listen(view("c"), "other", EventTarget::any(), 4);
  evaluated_.clear();

  channel_.emit("e", {{"n", 1}});
  EXPECT_THAT(evaluated_, UnorderedElementsAre(Pair("a", emitted("e", R"({"n":1})", {0, 1})),
                                               Pair("b", emitted("e", R"({"n":1})", {2}))));
  evaluated_.clear();

  // With a target test, web views that listen to the name hear of it even when no id passes.
  channel_.emit_to(EventTarget::webview("b"), "e", nullptr);
  EXPECT_THAT(evaluated_, UnorderedElementsAre(Pair("a", emitted("e", "null", {0})),
                                               Pair("b", emitted("e", "null", {2}))));
  evaluated_.clear();
  channel_.emit_to_window("main", "e", "x");
  channel_.emit_to_webview("b", "nobody", 1);
  EXPECT_THAT(evaluated_, UnorderedElementsAre(Pair("a", emitted("e", R"("x")", {0, 1})),
                                               Pair("b", emitted("e", R"("x")", {}))));
}

TEST_F(EventChannelTest, UnlistenDropsTheIdInEveryWebView) {
  const auto kept = channel_.listen(view("a"), "e", EventTarget::any(), 1);
  const auto dropped = channel_.listen(view("b"), "e", EventTarget::any(), 2);
  channel_.unlisten("e", dropped);
  channel_.unlisten("e", 999);
  channel_.unlisten("never", kept);
  evaluated_.clear();
  channel_.emit("e", nullptr);
  EXPECT_THAT(evaluated_, ElementsAre(Pair("a", emitted("e", "null", {kept}))));

  channel_.forget_webview("a");
  evaluated_.clear();
  channel_.emit("e", nullptr);
  EXPECT_THAT(evaluated_, IsEmpty());
}

TEST_F(EventChannelTest, NativeListenersHearTheFormsThatSelectThem) {
  std::vector<std::string> heard;
  auto record = [&heard](const NativeEvent& event) {
    heard.push_back(std::string(event.name) + " " + std::string(event.payload_json) + " " +
                    std::to_string(event.id));
  };
  const auto any = channel_.listen_native("e", EventTarget::any(), record);
  const auto app = channel_.listen_native("e", EventTarget::app(), record);
  channel_.emit_to(EventTarget::app(), "e", {1, 2});
  channel_.emit_to_window("main", "e", true);
  channel_.unlisten("e", any);
  channel_.emit("e", nullptr);
  EXPECT_THAT(heard, ElementsAre("e [1,2] " + std::to_string(any), "e [1,2] " + std::to_string(app),
                                 "e true " + std::to_string(any), "e null " + std::to_string(app)));
  EXPECT_THAT(evaluated_, IsEmpty());
}

TEST_F(EventChannelTest, RefusesBadNamesAndPayloadsWithoutDelivering) {
  bool heard = false;
  channel_.listen(view("a"), "e", EventTarget::any(), 1);
  channel_.listen_native("e", EventTarget::any(), [&heard](const NativeEvent&) { heard = true; });
  evaluated_.clear();
  EXPECT_THROW(channel_.emit("e", std::string("\xff")), nlohmann::json::exception);
  EXPECT_THROW(channel_.emit("it's", nullptr), std::invalid_argument);
  EXPECT_THROW(channel_.listen(view("a"), "a'); alert(1); ('", EventTarget::any(), 1),
               std::invalid_argument);
  EXPECT_THAT(evaluated_, IsEmpty());
  EXPECT_FALSE(heard);
}

TEST_F(EventChannelTest, OnlyATargetNamingTheWindowPreventsItsClose) {
  const auto close = window_events::kCloseRequested;
  channel_.listen(view("main"), close, EventTarget::any(), 1);
  channel_.listen(view("main"), close, EventTarget::any_label("main"), 2);
  channel_.listen(view("main"), close, EventTarget::window("other"), 3);
  channel_.listen(view("main"), "kestrav://resize", EventTarget::window("main"), 4);
  EXPECT_FALSE(channel_.close_request_is_prevented("main"));
  const auto claim =
      channel_.listen(view("elsewhere"), close, EventTarget::webview_window("main"), 5);
  EXPECT_TRUE(channel_.close_request_is_prevented("main"));
  channel_.unlisten(close, claim);
  channel_.listen(view("main"), close, EventTarget::window("main"), 6);
  EXPECT_TRUE(channel_.close_request_is_prevented("main"));
  EXPECT_TRUE(channel_.close_request_is_prevented("other"));
}

// A view that, while an emit asks it for a script, lets another thread try to unlisten.
class RacingView : public WebViewRef {
 public:
  explicit RacingView(EventChannel& channel) : channel_(channel) {}
  std::string label() const override { return "main"; }
  std::string window_label() const override { return "main"; }
  bool evaluate_script(std::string script) override {
    if (script.find("listeners_function") == std::string::npos) {
      return true;  // the listen snippet
    }
    other = std::thread([this] {
      channel_.unlisten("e", 0);
      unlistened = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    unlistened_during_request = unlistened.load();
    return true;
  }
  std::thread other;
  std::atomic<bool> unlistened = false;
  bool unlistened_during_request = true;

 private:
  EventChannel& channel_;
};

TEST_F(EventChannelTest, EmitRequestsUnderTheRegistryLock) {
  auto racing = std::make_shared<RacingView>(channel_);
  channel_.listen(racing, "e", EventTarget::any(), 1);
  channel_.emit("e", nullptr);
  racing->other.join();
  // The unlisten waited for the request: a delivery and an unlisten never interleave.
  EXPECT_FALSE(racing->unlistened_during_request);
  EXPECT_TRUE(racing->unlistened);
}

TEST_F(EventChannelTest, ListenersFromManyThreadsGetDistinctIds) {
  constexpr int kThreads = 4;
  constexpr int kEach = 200;
  std::vector<std::vector<std::uint32_t>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t, &ids] {
      const std::string label = "w" + std::to_string(t);
      for (int i = 0; i < kEach; ++i) {
        ids[t].push_back(channel_.listen(view(label), "e", EventTarget::any(), 1));
        channel_.emit("e", i);
        if (i % 2 == 0) {
          channel_.unlisten("e", ids[t].back());
        }
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  std::set<std::uint32_t> distinct;
  for (const auto& list : ids) {
    distinct.insert(list.begin(), list.end());
  }
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads * kEach));
  evaluated_.clear();
  channel_.emit("e", nullptr);
  EXPECT_EQ(evaluated_.size(), static_cast<std::size_t>(kThreads));
}

}  // namespace
}  // namespace kestrav::bridge
