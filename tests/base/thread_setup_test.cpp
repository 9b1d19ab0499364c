// The program's own threads carry their names, where tools such as top and gdb show them, and
// the worker for large jobs runs below the priority of the others.
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <future>
#include <string>

#include "base/bounded_worker.h"
#include "base/thread_pool.h"

namespace kestrav {
namespace {

std::string current_thread_name() {
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

TEST(ThreadSetup, PoolAndWorkerThreadsCarryTheirNames) {
  std::promise<std::string> in_pool;
  std::promise<std::string> in_worker;
  {
    ThreadPool pool("command worker", 2);
    pool.submit([&] { in_pool.set_value(current_thread_name()); });
    // The kernel keeps 15 bytes of a name; the rest is cut, not refused.
    BoundedWorker worker("a rather long thread name", {.per_owner = 1, .total = 1}, nullptr);
    worker.submit("owner", [&](std::stop_token) { in_worker.set_value(current_thread_name()); });
    EXPECT_EQ(in_pool.get_future().get(), "command worker");
    EXPECT_EQ(in_worker.get_future().get(), "a rather long t");
  }
}

int current_thread_nice() {
  return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

TEST(ThreadSetup, OnlyTheWorkerForLargeJobsRunsBelowNormalPriority) {
  const int creator = current_thread_nice();
  std::promise<int> in_pool;
  std::promise<int> in_worker;
  ThreadPool pool("command worker", 1);
  pool.submit([&] { in_pool.set_value(current_thread_nice()); });
  BoundedWorker worker("text parser", {.per_owner = 1, .total = 1}, nullptr);
  worker.submit("owner", [&](std::stop_token) { in_worker.set_value(current_thread_nice()); });
  EXPECT_EQ(in_pool.get_future().get(), creator);
  if (creator < 19) {
    EXPECT_GT(in_worker.get_future().get(), creator);
  }
}

}  // namespace
}  // namespace kestrav
