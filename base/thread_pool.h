#pragma once
// A small fixed-size worker pool. Threads start on the first submit, so a program that never
// submits pays nothing for it.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrav {

class ThreadPool {
 public:
  using Task = std::function<void()>;
  // Receives an exception that escaped a task, on the worker thread that ran it.
  using FailureHandler = std::function<void(std::exception_ptr)>;

  // `threads` is clamped to at least one; each is prepared with `thread_name`
  // (base/thread_setup.h), which must outlive the pool. Without a failure handler an escaping
  // exception ends the process, as it would on any other thread.
  ThreadPool(const char* thread_name, std::size_t threads, FailureHandler on_failure = nullptr);
  // Runs every task already submitted, then joins the workers.
  ~ThreadPool();

  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Any thread. Tasks start in submission order; with more than one worker they may overlap.
  void submit(Task task);

  std::size_t thread_count() const { return max_threads_; }

 private:
  void work();

  const char* const thread_name_;
  const std::size_t max_threads_;
  const FailureHandler on_failure_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> queue_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace kestrav
