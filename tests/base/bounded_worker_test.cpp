#include "base/bounded_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <vector>

namespace kestrav {
namespace {

using namespace std::chrono_literals;

TEST(BoundedWorker, ReservationsCountAgainstBothBoundsWhileTheyLive) {
  BoundedWorker worker("test worker", {.per_owner = 10, .total = 15}, nullptr);
  auto a = worker.reserve("a", 10);
  ASSERT_TRUE(a);
  EXPECT_FALSE(worker.reserve("a", 1));
  auto b = worker.reserve("b", 5);
  ASSERT_TRUE(b);
  EXPECT_FALSE(worker.reserve("c", 1));  // the total is reached
  EXPECT_EQ(worker.reserved("a"), 10u);
  EXPECT_EQ(worker.reserved(), 15u);
  EXPECT_TRUE(worker.has_room("c", 0));
  EXPECT_FALSE(worker.has_room("c", 1));

  auto carried = a;  // a token counts until its last copy goes
  a.reset();
  EXPECT_FALSE(worker.reserve("c", 1));
  carried.reset();
  EXPECT_TRUE(worker.has_room("a", 10));
  EXPECT_FALSE(worker.has_room("a", 11));
  EXPECT_TRUE(worker.reserve("c", 10));
  EXPECT_FALSE(worker.reserve("a", 11));
  EXPECT_EQ(worker.reserved("a"), 0u);
}

// Steps of one sequence: reserve `bytes` for `owner`, or release the token of step `index`.
struct Step {
  const char* owner;  // null: a release
  std::size_t bytes_or_index;
};

TEST(BoundedWorker, EverySequenceOfReservesAndReleasesEndsWithNothingReserved) {
  const std::vector<std::vector<Step>> sequences = {
      {{"a", 0}, {"a", 0}, {nullptr, 0}, {nullptr, 1}},
      {{"a", 10}, {"a", 0}, {nullptr, 0}, {nullptr, 1}},
      {{"a", 0}, {"a", 10}, {nullptr, 0}, {nullptr, 1}},
      {{"a", 0}, {"a", 10}, {nullptr, 1}, {nullptr, 0}},
      {{"a", 10},
       {"a", 0},
       {"b", 0},
       {nullptr, 2},
       {nullptr, 0},
       {"a", 5},
       {nullptr, 1},
       {nullptr, 5}},
      {{"a", 10}, {"b", 5}, {"a", 0}, {nullptr, 1}, {nullptr, 0}, {nullptr, 2}},
  };
  for (std::size_t s = 0; s < sequences.size(); ++s) {
    BoundedWorker worker("test worker", {.per_owner = 10, .total = 15}, nullptr);
    std::vector<std::shared_ptr<const void>> tokens;
    for (const Step& step : sequences[s]) {
      if (step.owner != nullptr) {
        tokens.push_back(worker.reserve(step.owner, step.bytes_or_index));
        EXPECT_TRUE(tokens.back()) << "sequence " << s;
      } else {
        tokens.push_back(nullptr);
        tokens[step.bytes_or_index].reset();
      }
    }
    EXPECT_EQ(worker.reserved(), 0u) << "sequence " << s;
    EXPECT_EQ(worker.reserved("a"), 0u) << "sequence " << s;
    EXPECT_EQ(worker.reserved("b"), 0u) << "sequence " << s;
    // The bounds are whole again.
    EXPECT_TRUE(worker.reserve("a", 10)) << "sequence " << s;
    EXPECT_TRUE(worker.reserve("b", 5)) << "sequence " << s;
  }
}

// A job that holds the worker until released, then reports whether it was told to stop.
struct Gate {
  std::promise<void> started;
  std::promise<void> release;
  std::atomic<bool> saw_stop{false};

  BoundedWorker::Job job() {
    return [this, released = release.get_future().share()](std::stop_token stop) {
      started.set_value();
      while (released.wait_for(1ms) != std::future_status::ready && !stop.stop_requested()) {
      }
      saw_stop = stop.stop_requested();
    };
  }
};

TEST(BoundedWorker, DroppingAnOwnerStopsItsRunningJobAndDiscardsItsWaitingOnes) {
  std::vector<std::string> ran;
  std::mutex ran_mutex;
  auto note = [&](std::string what) {
    return [&, what](std::stop_token) {
      std::lock_guard lock(ran_mutex);
      ran.push_back(what);
    };
  };
  BoundedWorker worker("test worker", {.per_owner = 100, .total = 100}, nullptr);
  Gate gate;
  auto token = worker.reserve("a", 10);
  worker.submit("a", gate.job());
  gate.started.get_future().wait();
  // A dropped job's captures, its reservation among them, go at once.
  worker.submit("a", [token](std::stop_token) { FAIL() << "a dropped job ran"; });
  token.reset();
  worker.submit("b", note("b"));
  worker.drop("a");
  EXPECT_EQ(worker.reserved("a"), 0u);

  std::promise<void> done;
  worker.submit("c", [&](std::stop_token) { done.set_value(); });
  done.get_future().wait();
  EXPECT_TRUE(gate.saw_stop);
  EXPECT_EQ(ran, std::vector<std::string>{"b"});
}

TEST(BoundedWorker, GoingAwayNeitherWorksThroughTheBacklogNorWaitsForTheRunningJob) {
  std::atomic<int> ran{0};
  Gate gate;
  {
    BoundedWorker worker("test worker", {.per_owner = 100, .total = 100}, nullptr);
    worker.submit("a", gate.job());
    gate.started.get_future().wait();
    for (int i = 0; i < 100; ++i) {
      worker.submit("a", [&](std::stop_token) { ++ran; });
    }
  }
  EXPECT_TRUE(gate.saw_stop);
  EXPECT_EQ(ran, 0);
}

}  // namespace
}  // namespace kestrav
