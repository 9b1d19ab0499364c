#pragma once
// A stand-in for the main thread's loop in tests of work that crosses threads.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "base/bounded_hop.h"

namespace kestrav::testing {

// The main thread's queue of tasks, run by the test's own thread.
class MainLoop {
 public:
  PostToMain poster() {
    return [this](std::function<void()> task) {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
      posted_.notify_one();
    };
  }
  // Runs tasks until `done` holds and nothing is left.
  void run_until(const std::function<bool()>& done) {
    for (;;) {
      std::unique_lock lock(mutex_);
      posted_.wait(lock, [&] { return !tasks_.empty() || done(); });
      if (tasks_.empty()) {
        return;
      }
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
    }
  }
  void wake() { posted_.notify_one(); }
  void wait_for_task() {
    std::unique_lock lock(mutex_);
    posted_.wait(lock, [&] { return !tasks_.empty(); });
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace kestrav::testing
