#include "base/thread_pool.h"

#include <algorithm>
#include <utility>

#include "base/thread_setup.h"

namespace kestrav {

ThreadPool::ThreadPool(const char* thread_name, std::size_t threads, FailureHandler on_failure)
    : thread_name_(thread_name),
      max_threads_(std::max<std::size_t>(threads, 1)),
      on_failure_(std::move(on_failure)) {}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& worker : workers_) {
    worker.join();
  }
}

void ThreadPool::submit(Task task) {
  std::unique_lock lock(mutex_);
  queue_.push_back(std::move(task));
  // Grow only when every running worker is busy. Once stopping, the worker list is being joined
  // and must not change; a task submitted then comes from a worker, which will run it.
  if (idle_ == 0 && workers_.size() < max_threads_ && !stopping_) {
    workers_.emplace_back([this] { work(); });
    return;
  }
  lock.unlock();
  wake_.notify_one();
}

void ThreadPool::work() {
  prepare_current_thread(thread_name_);
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (queue_.empty()) {
      return;  // stopping, and nothing left to run
    }
    Task task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    if (on_failure_) {
      try {
        task();
      } catch (...) {
        on_failure_(std::current_exception());
      }
    } else {
      task();
    }
    task = nullptr;  // destroy captures outside the lock as well
    lock.lock();
  }
}

}  // namespace kestrav
