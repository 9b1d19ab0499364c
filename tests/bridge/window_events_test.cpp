/*
 * Checks how window events become named JSON payloads and which listeners hear them. The first
 * tests call built_in_event alone and compare name, payload text or error. The fixture tests
 * register listeners on a channel, clear the script log, emit an event and compare the logged
 * scripts with what emit_snippet builds for the expected listener ids. They thereby pin the
 * targeting rule of each event family, as well as the close-prevention flag and the errors.
 */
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
  using namespace window_event;
  // Payloads are compared as dumped text, so key order and number form matter: height comes before
  // width, a drag coordinate of 20 prints as 20.0, while sizes and moves stay integers. Events
  // without data give null, and a theme is a bare JSON string.
  const std::vector<std::tuple<WindowEvent, std::string_view, std::string>> cases = {
      {Resized{{1800, 1200}}, "kestrav://resize", R"({"height":1200,"width":1800})"},
      {Moved{{-8, 30}}, "kestrav://move", R"({"x":-8,"y":30})"},
      {Destroyed{}, "kestrav://destroyed", "null"},
      {Focused{}, "kestrav://focus", "null"},
      {Blurred{}, "kestrav://blur", "null"},
      {ScaleChanged{1.5, {1800, 1200}}, "kestrav://scale-change",
       R"({"scaleFactor":1.5,"size":{"height":1200,"width":1800}})"},
      {ThemeChanged{Theme::dark}, "kestrav://theme-changed", R"("dark")"},
      {ThemeChanged{Theme::light}, "kestrav://theme-changed", R"("light")"},
      {DragEntered{{"/tmp/a b.txt", "/tmp/é"}, {10.5, 20}}, "kestrav://drag-enter",
       R"({"paths":["/tmp/a b.txt","/tmp/é"],"position":{"x":10.5,"y":20.0}})"},
      {DragOver{{1, 2}}, "kestrav://drag-over", R"({"position":{"x":1.0,"y":2.0}})"},
      {DragDropped{{"/x"}, {3, 4}}, "kestrav://drag-drop",
       R"({"paths":["/x"],"position":{"x":3.0,"y":4.0}})"},
      {DragLeft{}, "kestrav://drag-leave", "null"},
  };
  for (const auto& [event, name, payload] : cases) {
    auto made = built_in_event(event);
    // The assertion guards the dereferences below; a failure here ends the test, so later cases do
    // not run.
    ASSERT_TRUE(made.ok()) << name;
    EXPECT_EQ(made->name, name);
    EXPECT_EQ(made->payload.dump(), payload) << name;
  }
}

TEST(BuiltInEventTest, APathThatIsNotUtf8StopsTheEvent) {
  // The first drag puts a valid path before the bad one, so a single bad path must fail the whole
  // event rather than be dropped from the list. 0xff can never occur in UTF-8, and 0xc3 is a lead
  // byte without its continuation.
  for (const WindowEvent& drag : {WindowEvent{window_event::DragEntered{{"/ok", "/bad\xff"}, {}}},
                                  WindowEvent{window_event::DragDropped{{"\xc3"}, {}}}}) {
    auto made = built_in_event(drag);
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error(), "path contains invalid UTF-8 characters");
  }
}

class WindowEventsTest : public ::testing::Test {
 protected:
  // Must stay declared before view, which is constructed from it, since members initialise in
  // declaration order.
  testing::ScriptLog evaluated_;
  testing::LoggingViews view{evaluated_};
  EventChannel channel_;
};

TEST_F(WindowEventsTest, WindowEventsGoToTheWindowOnly) {
  // A listener for the label is not one for the window.
  channel_.listen(view("main"), window_events::kResize, EventTarget::any_label("main"), 1);
  const auto window =
      channel_.listen(view("main"), window_events::kResize, EventTarget::window("main"), 2);
  // Discards anything logged during registration, so the match below sees the emission alone.
  evaluated_.clear();
  auto outcome = emit_window_event(channel_, "main", window_event::Resized{{10, 20}});
  EXPECT_FALSE(outcome.error);
  EXPECT_FALSE(outcome.prevent_close);
  // Only the second listener's id is expected, although both use the label main.
  const std::vector<std::uint32_t> ids = {window};
  EXPECT_THAT(evaluated_,
              ElementsAre(Pair("main", emit_snippet(window_events::kResize,
                                                    R"({"height":20,"width":10})", ids))));
}

TEST_F(WindowEventsTest, DragEventsGoToEveryListenerOfTheLabel) {
  const auto any_label =
      channel_.listen(view("main"), window_events::kDragOver, EventTarget::any_label("main"), 1);
  const auto webview =
      channel_.listen(view("main"), window_events::kDragOver, EventTarget::webview("main"), 2);
  // Differs only by label, so its id must be missing from the expected list.
  channel_.listen(view("main"), window_events::kDragOver, EventTarget::window("other"), 3);
  evaluated_.clear();
  emit_window_event(channel_, "main", window_event::DragOver{{1, 2}});
  // Both ids travel in one script, because the two listeners live in the same view.
  EXPECT_THAT(
      evaluated_,
      ElementsAre(
          Pair("main", emit_snippet(window_events::kDragOver, R"({"position":{"x":1.0,"y":2.0}})",
                                    std::vector<std::uint32_t>{any_label, webview}))));

  evaluated_.clear();
  // The conversion error surfaces in the outcome, with the same text built_in_event gives.
  auto outcome = emit_window_event(channel_, "main", window_event::DragDropped{{"\xff"}, {}});
  EXPECT_EQ(outcome.error, "path contains invalid UTF-8 characters");
  EXPECT_THAT(evaluated_, IsEmpty());
}

TEST_F(WindowEventsTest, CloseRequestIsPreventedOnlyByAListenerNamingTheWindow) {
  // A listener for any target hears the request but does not hold the window open.
  channel_.listen(view("main"), window_events::kCloseRequested, EventTarget::any(), 1);
  EXPECT_FALSE(emit_close_requested(channel_, "main").prevent_close);
  channel_.listen(view("main"), window_events::kCloseRequested, EventTarget::webview_window("main"),
                  2);
  evaluated_.clear();
  auto outcome = emit_close_requested(channel_, "main");
  // One listener naming the window is enough to set the flag, even beside the earlier catch-all.
  EXPECT_TRUE(outcome.prevent_close);
  // The listeners still hear of the request.
  EXPECT_THAT(evaluated_,
              ElementsAre(Pair("main", emit_snippet(window_events::kCloseRequested, "null",
                                                    std::vector<std::uint32_t>{0, 1}))));
}

TEST_F(WindowEventsTest, CreationEventsGoToEveryone) {
  // Neither target matches the window main, yet both listeners must be reached: creation events
  // ignore targets and select by event name alone.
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
  // The label goes into the JSON payload, so one that is not UTF-8 yields an error.
  EXPECT_TRUE(emit_window_created(channel_, "\xff").error.has_value());
}

}  // namespace
}  // namespace kestrav::bridge
