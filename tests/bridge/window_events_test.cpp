#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/events/event_channel.h"
#include "bridge/events/snippets.h"
#include "bridge/events/window_event_names.h"
#include "bridge/events/window_events.h"
#include "logging_views.h"

namespace kestrav::bridge {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

TEST(BuiltInEventTest, NamesAndPayloads) {
  using namespace happening;
  const std::vector<std::tuple<WindowHappening, std::string_view, std::string>> cases = {
      {Resized{1800, 1200}, "kestrav://resize", R"({"height":1200,"width":1800})"},
      {Moved{-8, 30}, "kestrav://move", R"({"x":-8,"y":30})"},
      {CloseRequested{}, "kestrav://close-requested", "null"},
      {Destroyed{}, "kestrav://destroyed", "null"},
      {Focused{}, "kestrav://focus", "null"},
      {Blurred{}, "kestrav://blur", "null"},
      {ScaleChanged{1.5, 1800, 1200}, "kestrav://scale-change",
       R"({"scaleFactor":1.5,"size":{"height":1200,"width":1800}})"},
      {ThemeChanged{true}, "kestrav://theme-changed", R"("dark")"},
      {ThemeChanged{false}, "kestrav://theme-changed", R"("light")"},
      {DragHappening{DragEntered{{"/tmp/a b.txt", "/tmp/é"}, {10.5, 20}}}, "kestrav://drag-enter",
       R"({"paths":["/tmp/a b.txt","/tmp/é"],"position":{"x":10.5,"y":20.0}})"},
      {DragHappening{DragMoved{{1, 2}}}, "kestrav://drag-over",
       R"({"position":{"x":1.0,"y":2.0}})"},
      {DragHappening{Dropped{{"/x"}, {3, 4}}}, "kestrav://drag-drop",
       R"({"paths":["/x"],"position":{"x":3.0,"y":4.0}})"},
      {DragHappening{DragLeft{}}, "kestrav://drag-leave", "null"},
  };
  for (const auto& [happening, name, payload] : cases) {
    auto made = built_in_event(happening);
    ASSERT_TRUE(made.ok()) << name;
    EXPECT_EQ(made->name, name);
    EXPECT_EQ(made->payload.dump(), payload) << name;
  }
}

TEST(BuiltInEventTest, APathThatIsNotUtf8StopsTheEvent) {
  for (const DragHappening& drag : {DragHappening{happening::DragEntered{{"/ok", "/bad\xff"}, {}}},
                                    DragHappening{happening::Dropped{{"\xc3"}, {}}}}) {
    auto made = built_in_event(drag);
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error(), "path contains invalid UTF-8 characters");
  }
}

class WindowEventsTest : public ::testing::Test {
 protected:
  testing::ScriptLog evaluated_;
  testing::LoggingViews view{evaluated_};
  EventChannel channel_;
};

TEST_F(WindowEventsTest, WindowEventsGoToTheWindowOnly) {
  // A listener for the label is not one for the window.
  channel_.listen(view("main"), window_events::kResize, EventTarget::any_label("main"), 1);
  const auto window =
      channel_.listen(view("main"), window_events::kResize, EventTarget::window("main"), 2);
  evaluated_.clear();
  auto outcome = emit_window_happening(channel_, "main", true, happening::Resized{10, 20});
  EXPECT_FALSE(outcome.error);
  EXPECT_FALSE(outcome.prevent_close);
  const std::vector<std::uint32_t> ids = {window};
  EXPECT_THAT(evaluated_,
              ElementsAre(Pair("main", emit_snippet(window_events::kResize,
                                                    R"({"height":20,"width":10})", ids))));
}

TEST_F(WindowEventsTest, DragEventsFormDependsOnTheWebViewLabel) {
  const auto any_label =
      channel_.listen(view("main"), window_events::kDragOver, EventTarget::any_label("main"), 1);
  const auto webview =
      channel_.listen(view("main"), window_events::kDragOver, EventTarget::webview("main"), 2);
  const happening::DragMoved moved{{1, 2}};
  const std::string payload = R"({"position":{"x":1.0,"y":2.0}})";
  const auto snippet = [&](std::vector<std::uint32_t> ids) {
    return emit_snippet(window_events::kDragOver, payload, ids);
  };
  evaluated_.clear();
  emit_window_happening(channel_, "main", true, DragHappening{moved});
  emit_window_happening(channel_, "main", false, DragHappening{moved});
  emit_webview_drag(channel_, "main", moved);
  EXPECT_THAT(evaluated_, ElementsAre(Pair("main", snippet({any_label, webview})),
                                      Pair("main", snippet({})), Pair("main", snippet({webview}))));

  evaluated_.clear();
  auto outcome = emit_webview_drag(channel_, "main", happening::Dropped{{"\xff"}, {}});
  EXPECT_EQ(outcome.error, "path contains invalid UTF-8 characters");
  EXPECT_THAT(evaluated_, IsEmpty());
}

TEST_F(WindowEventsTest, CloseRequestIsPreventedOnlyByAListenerNamingTheWindow) {
  channel_.listen(view("main"), window_events::kCloseRequested, EventTarget::any(), 1);
  EXPECT_FALSE(
      emit_window_happening(channel_, "main", true, happening::CloseRequested{}).prevent_close);
  channel_.listen(view("main"), window_events::kCloseRequested, EventTarget::webview_window("main"),
                  2);
  evaluated_.clear();
  auto outcome = emit_window_happening(channel_, "main", true, happening::CloseRequested{});
  EXPECT_TRUE(outcome.prevent_close);
  // The listeners still hear of the request.
  EXPECT_THAT(evaluated_,
              ElementsAre(Pair("main", emit_snippet(window_events::kCloseRequested, "null",
                                                    std::vector<std::uint32_t>{0, 1}))));
}

TEST_F(WindowEventsTest, CreationEventsGoToEveryone) {
  channel_.listen(view("main"), window_events::kWindowCreated, EventTarget::window("other"), 1);
  channel_.listen(view("main"), window_events::kWebviewCreated, EventTarget::app(), 2);
  evaluated_.clear();
  EXPECT_FALSE(emit_window_created(channel_, "main").error);
  EXPECT_FALSE(emit_webview_created(channel_, "main").error);
  EXPECT_THAT(
      evaluated_,
      ElementsAre(Pair("main", emit_snippet(window_events::kWindowCreated, R"({"label":"main"})",
                                            std::vector<std::uint32_t>{0})),
                  Pair("main", emit_snippet(window_events::kWebviewCreated, R"({"label":"main"})",
                                            std::vector<std::uint32_t>{1}))));
  EXPECT_TRUE(emit_window_created(channel_, "\xff").error.has_value());
}

}  // namespace
}  // namespace kestrav::bridge
