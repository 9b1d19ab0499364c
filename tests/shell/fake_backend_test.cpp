// The fake backend keeps the promises of the platform interfaces that tests rely on.

#include "shell/testing/fake_backend.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "tests/shell/loop_order_scenario.h"

namespace kestrav::testing {
namespace {

using ::testing::ElementsAre;

http::Request request(std::string method, std::string uri, std::string body = "") {
  http::Request request;
  request.method = std::move(method);
  request.uri = std::move(uri);
  request.body = std::move(body);
  return request;
}

http::Response response(std::uint16_t status, std::string body) {
  http::Response response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

class FakeBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WindowConfig config;
    config.label = "main";
    window = backend.create_window(config, std::nullopt, nullptr, {});
    platform::WebViewSetup setup;
    setup.label = "main";
    auto made = window->create_web_view(setup);
    web_view.reset(static_cast<FakeWebView*>(made.release()));
  }

  FakeBackend backend;
  std::unique_ptr<platform::Window> window;
  std::unique_ptr<FakeWebView> web_view;
};

TEST_F(FakeBackendTest, SchemeRequestsAnsweredAtOnceLaterOrNever) {
  std::vector<std::thread> workers;
  web_view->register_scheme("now", [](http::Request request, http::Respond respond) {
    respond(response(200, request.method + " " + request.uri + " " + request.body));
  });
  web_view->register_scheme("later", [&](http::Request, http::Respond respond) {
    workers.emplace_back([respond] { respond(response(201, "from a worker")); });
  });
  web_view->register_scheme("never", [](http::Request, http::Respond) {});
  EXPECT_FALSE(web_view->register_scheme("now", [](http::Request, http::Respond) {}))
      << "a taken name keeps its handler";

  auto now = web_view->send_request("now", request("POST", "now://localhost/x", "b"));
  ASSERT_TRUE(now.has_value());
  EXPECT_EQ(now->body, "POST now://localhost/x b");

  auto later = web_view->send_request("later", request("GET", "later://localhost/"));
  ASSERT_TRUE(later.has_value());
  EXPECT_EQ(later->status, 201);

  auto never = web_view->send_request("never", request("GET", "never://localhost/"));
  ASSERT_TRUE(never.has_value());
  EXPECT_EQ(never->status, 500) << "the shell's answer for a request no handler answered";
  EXPECT_THROW(web_view->send_request("unknown", {}), std::logic_error);
  EXPECT_THAT(web_view->scheme_names(), ElementsAre("now", "later", "never"));
  for (auto& worker : workers) {
    worker.join();
  }
}

TEST_F(FakeBackendTest, EvaluationsFromManyThreadsKeepEachThreadsOrder) {
  constexpr int kThreads = 4;
  constexpr int kEach = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        web_view->evaluate_script(std::to_string(t) + ":" + std::to_string(i));
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  EXPECT_TRUE(web_view->evaluated_scripts().empty()) << "not before the main thread runs them";
  ASSERT_TRUE(web_view->wait_for_scripts(kThreads * kEach));
  std::vector<int> next(kThreads, 0);
  for (const std::string& script : web_view->evaluated_scripts()) {
    int t = std::stoi(script.substr(0, script.find(':')));
    EXPECT_EQ(script, std::to_string(t) + ":" + std::to_string(next[t]++));
  }
}

TEST_F(FakeBackendTest, HostMessagesCarryTheCurrentAddressUnlessGivenAnother) {
  std::vector<std::pair<std::string, std::string>> received;
  web_view->set_host_message_handler([&](bridge::HostMessage message, std::string sender) {
    received.emplace_back(std::string(*message.text), sender);
  });
  web_view->navigate("https://app.test/");
  web_view->post_host_message("one");
  web_view->post_host_message("two", "https://other.test/");
  EXPECT_THAT(received,
              ElementsAre(std::pair<std::string, std::string>{"one", "https://app.test/"},
                          std::pair<std::string, std::string>{"two", "https://other.test/"}));
}

TEST_F(FakeBackendTest, EvaluationsForAViewThatIsGoneAreDropped) {
  web_view->evaluate_script("late");
  web_view.reset();
  backend.event_loop.run_pending();
  EXPECT_EQ(backend.web_view("main"), nullptr);
}

TEST(FakeEventLoop, IdleWithoutExitIsAFailureNotAHang) {
  FakeEventLoop loop;
  loop.idle_timeout = std::chrono::milliseconds(20);
  EXPECT_THROW(loop.run(nullptr), std::runtime_error);
}

TEST(FakeEventLoop, PostsFromOtherThreadsWakeTheLoop) {
  FakeEventLoop loop;
  std::thread worker;
  int code =
      loop.run([&] { worker = std::thread([&] { loop.post([&] { loop.request_exit(7); }); }); });
  worker.join();
  EXPECT_EQ(code, 7);
}

// The fake shares the native loops' task queue, so the tests on it see the same ordering.
TEST(FakeEventLoop, KeepsTheNativeLoopsOrderingPromises) {
  FakeEventLoop loop;
  const LoopOrderOutcome outcome = run_loop_order_scenario(loop);
  EXPECT_EQ(outcome.exit_code, 7);
  EXPECT_EQ(outcome.log, kLoopOrder);
  EXPECT_TRUE(outcome.worker_task_on_loop_thread);
}

TEST(FakeEventLoop, AFailingTaskEndsTheLoopAndIsRethrown) {
  FakeEventLoop loop;
  bool ran_after_failure = false;
  EXPECT_THROW(loop.run([&] {
    loop.post([] { throw std::runtime_error("handler failed"); });
    loop.post([&] { ran_after_failure = true; });
  }),
               std::runtime_error);
  EXPECT_FALSE(ran_after_failure);
}

}  // namespace
}  // namespace kestrav::testing
