#include "base/failure_report.h"

#include <gtest/gtest.h>

namespace kestrav {
namespace {

TEST(FailureReport, NamesThreadIdLocationAndMessage) {
  const struct {
    std::optional<std::vector<std::string>> backtrace;
    bool first;
    const char* tail;
  } cases[] = {
      {std::nullopt, true,
       "note: run with `KESTRAV_BACKTRACE=1` environment variable to display a backtrace\n"},
      {std::nullopt, false, ""},
      {std::vector<std::string>{"frame a", "frame b"}, true,
       "stack backtrace:\n  0: frame a\n  1: frame b\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        failure_report_text("main", 4242, "src\\main:7:6", "it failed", c.backtrace, c.first),
        std::string("\nthread 'main' (4242) panicked at src\\main:7:6:\nit failed\n") + c.tail);
  }
}

TEST(FailureReport, OnlyTheFirstReportOfTheProcessCarriesTheHint) {
  EXPECT_EXIT(
      {
        unsetenv("KESTRAV_BACKTRACE");
        report_failure("a", "x:1:1", "one");
        report_failure("b", "x:2:2", "two");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      ::testing::MatchesRegex("\nthread 'a' \\([0-9]+\\) panicked at x:1:1:\none\nnote: [^\n]*\n"
                              "\nthread 'b' \\([0-9]+\\) panicked at x:2:2:\ntwo\n"));
}

TEST(FailureReport, RequestedBacktraceReplacesTheHint) {
  EXPECT_EXIT(
      {
        setenv("KESTRAV_BACKTRACE", "1", 1);
        report_failure("a", "x:1:1", "one");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      ::testing::MatchesRegex("\nthread 'a' \\([0-9]+\\) panicked at x:1:1:\none\n"
                              "stack backtrace:\n(  [0-9]+: [^\n]+\n)+"));
}

}  // namespace
}  // namespace kestrav
