#include "src/startup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/prctl.h>

#include <cstdlib>
#include <regex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "src/threads.h"

namespace kestrav {
namespace {

using ::testing::ExitedWithCode;
using ::testing::ResultOf;

constexpr char kHint[] =
    "note: run with `KESTRAV_BACKTRACE=1` environment variable to display a backtrace\n";

// Thread ids differ from run to run; the reports are compared with each id written "ID".
std::string without_thread_ids(const std::string& text) {
  static const std::regex id("' \\([0-9]+\\) panicked at ");
  return std::regex_replace(text, id, "' (ID) panicked at ");
}

auto stderr_is(const std::string& expected) {
  return ResultOf(without_thread_ids, ::testing::Eq(expected));
}

StartHooks working_hooks() {
  return {
      .assets = {},
      .build_context = [](assets::EmbeddedAssets assets) { return build_context(assets); },
      .run_on_new_thread = run_on_new_thread,
      .run = [](AppBuilder, Context) -> Result<int> { return 0; },
  };
}

// Each start runs in a child process of its own, with no backtrace requested.
[[noreturn]] void start_and_exit(const StartHooks& hooks) {
  unsetenv("KESTRAV_BACKTRACE");
  std::exit(start(hooks));
}

class Startup : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(Startup, FailedContextBuildReportsOnItsThreadThenOnTheEntry) {
  StartHooks hooks = working_hooks();
  hooks.build_context = [](assets::EmbeddedAssets assets) {
    CompiledTexts texts = this_build_texts();
    texts.version = "0.1.x";
    return build_context(assets, texts);
  };
  EXPECT_EXIT(
      start_and_exit(hooks), ExitedWithCode(101),
      stderr_is("\nthread 'generated kestrav context creation' (ID) panicked at "
                "src\\main:6:10:\n"
                "called `Result::unwrap()` on an `Err` value: unexpected character 'x' "
                "while parsing patch version number\n" +
                std::string(kHint) + "the generated Kestrav `Context` panicked during creation\n"));
}

TEST_F(Startup, FailingRandomSourceIsReportedOnMain) {
  StartHooks hooks = working_hooks();
  hooks.make_builder = []() -> AppBuilder {
    throw std::system_error(5, std::generic_category(), "getrandom");
  };
  EXPECT_EXIT(start_and_exit(hooks), ExitedWithCode(101),
              stderr_is("\nthread 'main' (ID) panicked at src\\main:5:5:\n"
                        "cannot draw the invoke key: getrandom: " +
                        std::generic_category().message(5) + "\n" + std::string(kHint)));
}

TEST_F(Startup, ThreadThatCannotBeCreatedIsReportedOnMain) {
  StartHooks hooks = working_hooks();
  hooks.run_on_new_thread = [](const std::string&, std::size_t, const std::function<void()>&) {
    return std::optional<std::string>("Resource temporarily unavailable (os error 11)");
  };
  EXPECT_EXIT(start_and_exit(hooks), ExitedWithCode(101),
              stderr_is("\nthread 'main' (ID) panicked at src\\main:6:10:\n"
                        "unable to create thread with 8MiB stack: Resource temporarily "
                        "unavailable (os error 11)\n" +
                        std::string(kHint)));
}

TEST_F(Startup, RunErrorIsReportedOnMain) {
  StartHooks hooks = working_hooks();
  hooks.run = [](AppBuilder, Context) -> Result<int> {
    return Failure{"failed to create the event loop"};
  };
  EXPECT_EXIT(start_and_exit(hooks), ExitedWithCode(101),
              stderr_is("\nthread 'main' (ID) panicked at src\\main:7:6:\n"
                        "error while running kestrav application: failed to create the event "
                        "loop\n" +
                        std::string(kHint)));
}

TEST_F(Startup, RunThatReturnsWithoutErrorExitsZeroSilently) {
  EXPECT_EXIT(start_and_exit(working_hooks()), ExitedWithCode(0), ::testing::Eq(""));
}

TEST(StartupStatus, TheStatusRunReturnsIsTheProcesssExitStatus) {
  StartHooks hooks = working_hooks();
  hooks.run = [](AppBuilder, Context) -> Result<int> { return 7; };
  EXPECT_EQ(start(hooks), 7);
}

TEST_F(Startup, ReportNamesTheFailingThreadsId) {
  StartHooks hooks = working_hooks();
  hooks.build_context = [](assets::EmbeddedAssets) -> Context {
    throw std::runtime_error(std::to_string(gettid()));
  };
  // The message is the context thread's own id, which must be the one in the report's head.
  const auto id_in_head_is_message = [](const std::string& text) {
    static const std::regex report(
        "\nthread '[^']+' \\(([0-9]+)\\) panicked at [^\n]+\n([0-9]+)\n");
    std::smatch match;
    return std::regex_search(text, match, report) && match[1] == match[2];
  };
  EXPECT_EXIT(start_and_exit(hooks), ExitedWithCode(101),
              ResultOf(id_in_head_is_message, ::testing::IsTrue()));
}

TEST(StartupThread, BuildsTheContextOnANamedThreadWith8MiBStack) {
  StartHooks hooks = working_hooks();
  std::thread::id builder_thread;
  std::size_t stack_size = 0;
  char name[16] = {};
  hooks.build_context = [&](assets::EmbeddedAssets assets) {
    builder_thread = std::this_thread::get_id();
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack_size);
    pthread_attr_destroy(&attr);
    prctl(PR_GET_NAME, name);
    return build_context(assets);
  };
  std::string invoke_key;
  std::string window_label;
  hooks.run = [&](AppBuilder builder, Context context) -> Result<int> {
    invoke_key = builder.invoke_key();
    window_label = context.config->app.windows.at(0).label;
    return 0;
  };
  EXPECT_EQ(start(hooks), 0);
  EXPECT_NE(builder_thread, std::this_thread::get_id());
  EXPECT_EQ(stack_size, 8u * 1024 * 1024);
  EXPECT_STREQ(name, "generated kestr");
  EXPECT_EQ(window_label, "main");
  const std::string z85 =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
  EXPECT_EQ(invoke_key.size(), 20u);
  EXPECT_EQ(invoke_key.find_first_not_of(z85), std::string::npos) << invoke_key;
}

TEST(StartupThread, EveryBuilderDrawsAFreshInvokeKey) {
  EXPECT_NE(AppBuilder().invoke_key(), AppBuilder().invoke_key());
}

}  // namespace
}  // namespace kestrav
