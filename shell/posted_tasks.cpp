#include "shell/posted_tasks.h"

#include <utility>

namespace kestrav::platform {

void PostedTaskLoop::post(std::function<void()> task) {
  enqueue(std::move(task), /*first=*/false);
}

void PostedTaskLoop::post_first(std::function<void()> task) {
  enqueue(std::move(task), /*first=*/true);
}

void PostedTaskLoop::enqueue(std::function<void()> task, bool first) {
  std::function<void()> dropped;  // destroyed after the lock is given back
  std::lock_guard lock(mutex_);
  if (closed_) {
    dropped = std::move(task);
    return;
  }
  if (first) {
    tasks_.push_front(std::move(task));
  } else {
    tasks_.push_back(std::move(task));
  }
  if (!round_requested_) {
    round_requested_ = true;
    request_round();
  }
}

void PostedTaskLoop::run_in_order(std::function<void()> task) {
  if (on_main_thread()) {
    bool nothing_waiting = false;
    {
      std::lock_guard lock(mutex_);
      nothing_waiting = tasks_.empty();
    }
    if (nothing_waiting) {
      guard(task);
      return;
    }
  }
  post(std::move(task));
}

void PostedTaskLoop::run_on_main_thread(std::function<void()> task) {
  if (on_main_thread()) {
    task();
    return;
  }
  post(std::move(task));
}

void PostedTaskLoop::close() {
  std::deque<std::function<void()>> waiting;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    if (round_requested_) {
      cancel_round();
      round_requested_ = false;
    }
    waiting.swap(tasks_);
  }
  // A task destroyed here may post: that post finds the queue closed.
  waiting.clear();
}

bool PostedTaskLoop::run_round(const std::function<bool()>& stop) {
  std::size_t budget = 0;
  {
    std::lock_guard lock(mutex_);
    budget = tasks_.size();
  }
  for (; budget > 0 && !failed() && !(stop && stop()); --budget) {
    std::function<void()> task;
    {
      // One at a time, so that the queue always holds every task not yet run. A test's fake
      // loop may run a round inside a task, which empties the queue early.
      std::lock_guard lock(mutex_);
      if (tasks_.empty()) {
        break;
      }
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    guard(task);
  }
  std::lock_guard lock(mutex_);
  if (tasks_.empty() || failed()) {
    round_requested_ = false;
    return false;
  }
  return true;
}

}  // namespace kestrav::platform
