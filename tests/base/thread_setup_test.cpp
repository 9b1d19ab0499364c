// The program's own threads carry their names, where tools such as top and gdb show them.
#include <pthread.h>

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

}  // namespace
}  // namespace kestrav
