#include "base/thread_pool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <stdexcept>

namespace kestrav {
namespace {

using ::testing::ElementsAre;

TEST(ThreadPool, OneWorkerRunsTasksInSubmissionOrder) {
  std::vector<int> order;
  {
    ThreadPool pool("test pool", 1);
    for (int i = 0; i < 100; ++i) {
      pool.submit([&order, i] { order.push_back(i); });
    }
  }
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(order[i], i);
  }
}

TEST(ThreadPool, NeverUsesMoreThreadsThanAllowed) {
  std::mutex mutex;
  std::set<std::thread::id> seen;
  std::atomic<int> running{0};
  std::atomic<int> most_at_once{0};
  {
    ThreadPool pool("test pool", 3);
    for (int i = 0; i < 200; ++i) {
      pool.submit([&] {
        int now = ++running;
        int before = most_at_once.load();
        while (now > before && !most_at_once.compare_exchange_weak(before, now)) {
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        {
          std::lock_guard lock(mutex);
          seen.insert(std::this_thread::get_id());
        }
        --running;
      });
    }
  }
  EXPECT_LE(seen.size(), 3u);
  EXPECT_LE(most_at_once.load(), 3);
  EXPECT_GE(most_at_once.load(), 2);  // the work did spread out
}

TEST(ThreadPool, ShutdownRunsWhatWasQueuedIncludingTasksSubmittedByTasks) {
  std::atomic<int> done{0};
  std::promise<void> release;
  auto gate = release.get_future().share();
  {
    ThreadPool pool("test pool", 2);
    for (int i = 0; i < 10; ++i) {
      pool.submit([&, gate] {
        gate.wait();
        ++done;
        pool.submit([&] { ++done; });
      });
    }
    release.set_value();  // the destructor starts while most tasks are still queued
  }
  EXPECT_EQ(done.load(), 20);
}

TEST(ThreadPool, EscapingFailureGoesToTheHandlerAndTheWorkerGoesOn) {
  std::mutex mutex;
  std::vector<std::string> failures;
  std::atomic<int> done{0};
  {
    ThreadPool pool("test pool", 1, [&](std::exception_ptr failure) {
      try {
        std::rethrow_exception(failure);
      } catch (const std::exception& e) {
        std::lock_guard lock(mutex);
        failures.push_back(e.what());
      }
    });
    pool.submit([] { throw std::runtime_error("first"); });
    pool.submit([&] { ++done; });
    pool.submit([] { throw std::logic_error("second"); });
  }
  EXPECT_THAT(failures, ElementsAre("first", "second"));
  EXPECT_EQ(done.load(), 1);
}

TEST(ThreadPool, ZeroThreadsStillRunsTasks) {
  std::atomic<bool> ran{false};
  {
    ThreadPool pool("test pool", 0);
    EXPECT_EQ(pool.thread_count(), 1u);
    pool.submit([&] { ran = true; });
  }
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace kestrav
