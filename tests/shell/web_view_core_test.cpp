// The web-view core every backend shares, driven with the fake loop: a view whose engine only
// records what reaches it.

#include "shell/web_view_core.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/testing/fake_backend.h"

namespace kestrav::platform {
namespace {

struct Sent {
  http::Response response;
  bool on_main_thread = false;
};

class RecordingSink : public ResponseSink {
 public:
  RecordingSink(std::shared_ptr<std::vector<Sent>> sent, std::thread::id main)
      : sent_(std::move(sent)), main_(main) {}
  void send(http::Response response) override {
    sent_->push_back({std::move(response), std::this_thread::get_id() == main_});
  }

 private:
  std::shared_ptr<std::vector<Sent>> sent_;
  std::thread::id main_;
};

class CoreView : public WebViewCore {
 public:
  explicit CoreView(testing::FakeEventLoop& loop) : WebViewCore(loop) {}
  void add_initialization_script(std::string) override {}
  void navigate(const std::string&) override {}

  // One request into scheme "s", whose handler keeps the responder for the case to use.
  std::shared_ptr<std::vector<Sent>> request(http::Respond& kept) {
    register_scheme("s", [&kept](http::Request, http::Respond respond) { kept = respond; });
    auto sent = std::make_shared<std::vector<Sent>>();
    handle_scheme_request("s", {},
                          std::make_unique<RecordingSink>(sent, std::this_thread::get_id()));
    return sent;
  }
  void commit() { document_committed(); }
  void lose_document() { document_lost(); }
  void start_navigation(std::uint64_t id) { navigation_started(id); }
  void end_navigation(std::uint64_t id) { navigation_ended(id); }
  void close_view() { close(); }
  std::vector<std::string> scripts;

 private:
  void run_script(const std::string& script) override { scripts.push_back(script); }
};

http::Response ok(std::string body) {
  http::Response response{.status = 200, .headers = {}, .body = std::move(body)};
  response.headers.append("Content-Type", "text/plain");
  return response;
}

TEST(WebViewCore, EveryRequestGetsExactlyOneSendableAnswerOnTheMainThread) {
  struct Case {
    std::string name;
    std::function<void(CoreView&, http::Respond&)> act;
    std::uint16_t status;
    std::string body;
    http::Headers headers;
  };
  const http::Headers plain{{"Content-Type", "text/plain"}};
  const http::Headers unanswered{{"Content-Type", "text/plain"},
                                 {"Access-Control-Allow-Origin", "*"}};
  const std::vector<Case> cases{
      {"answer once, from another thread",
       [](CoreView&, http::Respond& respond) {
         std::thread([&] { respond(ok("one")); }).join();
         respond = nullptr;
       },
       200, "one", plain},
      {"answer twice",
       [](CoreView&, http::Respond& respond) {
         respond(ok("first"));
         respond(ok("second"));
       },
       200, "first", plain},
      {"drop unanswered, on another thread",
       [](CoreView&, http::Respond& respond) {
         std::thread([held = std::exchange(respond, nullptr)]() mutable { held = nullptr; }).join();
       },
       500, "the request was not answered", unanswered},
      {"answer after the view closed",
       [](CoreView& view, http::Respond& respond) {
         view.close_view();
         respond(ok("late"));
       },
       500, "the request was not answered", unanswered},
      {"answer after a commit",
       [](CoreView& view, http::Respond& respond) {
         view.commit();
         respond(ok("old document's"));
       },
       200, "old document's", plain},
      {"headers that would break their line",
       [](CoreView&, http::Respond& respond) {
         http::Response response = ok("h");
         for (auto [name, value] :
              std::vector<std::pair<std::string, std::string>>{{"B", "x\r\nInjected: y"},
                                                               {"C", "x\ny"},
                                                               {"D", std::string("a\0b", 3)},
                                                               {std::string("E\0", 2), "1"},
                                                               {"F\r", "1"},
                                                               {"G H", "1"},
                                                               {"I:J", "1"},
                                                               {"", "1"},
                                                               {"K", "caf\xc3\xa9\tok"}}) {
           response.headers.append(name, value);
         }
         respond(std::move(response));
       },
       200,
       "h",
       {{"Content-Type", "text/plain"}, {"K", "caf\xc3\xa9\tok"}}},
  };
  for (const Case& c : cases) {
    testing::FakeEventLoop loop;
    auto view = std::make_unique<CoreView>(loop);
    http::Respond respond;
    auto sent = view->request(respond);
    c.act(*view, respond);
    respond = nullptr;
    loop.run_pending();
    view.reset();
    loop.run_pending();
    ASSERT_EQ(sent->size(), 1u) << c.name;
    const Sent& got = sent->front();
    EXPECT_TRUE(got.on_main_thread) << c.name;
    EXPECT_EQ(got.response.status, c.status) << c.name;
    EXPECT_EQ(got.response.body, c.body) << c.name;
    EXPECT_EQ(got.response.headers, c.headers) << c.name;
  }
}

TEST(WebViewCore, ScriptsRunInTheirDocumentOnlyAndNeverAfterTheViewCloses) {
  testing::FakeEventLoop loop;
  CoreView view(loop);
  view.evaluate_script_in(view.document_generation(), "first document");
  view.evaluate_script("any document");
  view.commit();
  view.evaluate_script_in(0, "first document, too late");
  view.evaluate_script_in(view.document_generation(), "second document");
  loop.run_pending();
  EXPECT_EQ(view.scripts, (std::vector<std::string>{"any document", "second document"}));

  view.evaluate_script("after the close");
  view.close_view();
  loop.run_pending();
  EXPECT_EQ(view.scripts.size(), 2u);
}

// A renderer that went away takes its document along, as a commit would, and the requests that
// document left waiting: the document that replaces it hears nothing of them.
TEST(WebViewCore, ALostDocumentsRequestsAndScriptsGoWithIt) {
  testing::FakeEventLoop loop;
  CoreView view(loop);
  http::Respond kept;
  auto sent = view.request(kept);
  view.start_navigation(1);
  view.evaluate_script_in(view.document_generation(), "held for the lost document");
  loop.run_pending();
  const std::uint64_t lost = view.document_generation();

  view.lose_document();
  ASSERT_EQ(sent->size(), 1u);
  EXPECT_EQ((*sent)[0].response.status, 500);
  EXPECT_EQ((*sent)[0].response.body, unanswered_response().body);
  EXPECT_TRUE((*sent)[0].on_main_thread);
  kept(ok("too late"));
  view.evaluate_script_in(lost, "for the lost document, too late");
  view.end_navigation(1);
  loop.run_pending();
  EXPECT_EQ(sent->size(), 1u) << "the handler's own answer comes after the document went";
  EXPECT_TRUE(view.scripts.empty());

  view.evaluate_script_in(view.document_generation(), "the next document's");
  loop.run_pending();
  EXPECT_EQ(view.scripts, (std::vector<std::string>{"the next document's"}));
}

// An engine that runs a script issued during a navigation in the document it loads.
TEST(WebViewCore, ScriptsForTheDocumentWaitWhileANavigationMayReplaceIt) {
  testing::FakeEventLoop loop;
  CoreView view(loop);
  auto in_document = [&](std::string script) {
    view.evaluate_script_in(view.document_generation(), std::move(script));
    loop.run_pending();
  };

  view.start_navigation(1);
  in_document("held for a navigation that ends without a document");
  view.evaluate_script("any document");
  loop.run_pending();
  EXPECT_EQ(view.scripts, (std::vector<std::string>{"any document"}));
  view.end_navigation(1);
  EXPECT_EQ(view.scripts.back(), "held for a navigation that ends without a document");

  view.start_navigation(2);
  view.start_navigation(3);
  in_document("held until both end");
  view.end_navigation(2);
  EXPECT_EQ(view.scripts.size(), 2u);
  view.end_navigation(3);
  EXPECT_EQ(view.scripts.back(), "held until both end");

  view.start_navigation(4);
  in_document("the old document's, dropped at the commit");
  view.commit();
  in_document("the new document's, at once");
  view.end_navigation(4);
  EXPECT_EQ(view.scripts, (std::vector<std::string>{
                              "any document", "held for a navigation that ends without a document",
                              "held until both end", "the new document's, at once"}));

  view.start_navigation(5);
  in_document("dropped with the view");
  view.close_view();
  view.end_navigation(5);
  EXPECT_EQ(view.scripts.size(), 4u);
}

// A page whose navigation never ends can keep asking for answers: the view keeps no more than its
// bound, and once past it keeps nothing of the leaving document.
TEST(WebViewCore, ScriptsHeldForANavigationAreBounded) {
  struct Case {
    std::string name;
    std::vector<std::size_t> sizes;  // of the scripts asked for during the navigation
    bool run;
  };
  const std::size_t half = kMaxHeldScriptBytes / 2;
  const std::vector<Case> cases{
      {"as many as the bound", std::vector<std::size_t>(kMaxHeldScripts, 1), true},
      {"one more than the bound", std::vector<std::size_t>(kMaxHeldScripts + 1, 1), false},
      {"as many bytes as the bound", {half, kMaxHeldScriptBytes - half}, true},
      {"one byte more", {half, kMaxHeldScriptBytes - half, 1}, false},
      {"one too large, then small ones", {kMaxHeldScriptBytes + 1, 1, 1}, false},
  };
  for (const Case& c : cases) {
    testing::FakeEventLoop loop;
    CoreView view(loop);
    view.start_navigation(1);
    for (std::size_t size : c.sizes) {
      view.evaluate_script_in(view.document_generation(), std::string(size, 'x'));
    }
    loop.run_pending();
    view.end_navigation(1);
    EXPECT_EQ(view.scripts.size(), c.run ? c.sizes.size() : 0u) << c.name;
    // The bound is the navigation's: the document's next script runs.
    view.evaluate_script_in(view.document_generation(), "after");
    loop.run_pending();
    ASSERT_FALSE(view.scripts.empty()) << c.name;
    EXPECT_EQ(view.scripts.back(), "after") << c.name;
  }
}

}  // namespace
}  // namespace kestrav::platform
