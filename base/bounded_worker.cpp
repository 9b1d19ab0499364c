#include "base/bounded_worker.h"

#include <algorithm>
#include <utility>

#include "base/thread_setup.h"

namespace kestrav {

// Shared with the reservation tokens, which may outlive the worker.
struct BoundedWorker::Accounts {
  mutable std::mutex mutex;
  std::map<std::string, std::size_t, std::less<>> per_owner;
  std::size_t total = 0;
};

BoundedWorker::BoundedWorker(const char* thread_name, Limits limits, FailureHandler on_failure)
    : thread_name_(thread_name),
      limits_(limits),
      on_failure_(std::move(on_failure)),
      accounts_(std::make_shared<Accounts>()) {}

BoundedWorker::~BoundedWorker() {
  std::deque<Waiting> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    running_stop_.request_stop();
    dropped.swap(waiting_);
  }
  wake_.notify_all();
  dropped.clear();
  if (thread_.joinable()) {
    thread_.join();
  }
}

std::shared_ptr<const void> BoundedWorker::reserve(std::string_view owner, std::size_t bytes) {
  if (bytes == 0) {
    // Counts nothing, so it makes no owner entry that another token's release could take away.
    return std::shared_ptr<const void>(accounts_, accounts_.get());
  }
  Accounts& accounts = *accounts_;
  std::lock_guard lock(accounts.mutex);
  auto held = accounts.per_owner.find(owner);
  const std::size_t owner_bytes = held == accounts.per_owner.end() ? 0 : held->second;
  if (bytes > limits_.per_owner - std::min(owner_bytes, limits_.per_owner) ||
      bytes > limits_.total - std::min(accounts.total, limits_.total)) {
    return nullptr;
  }
  if (held == accounts.per_owner.end()) {
    held = accounts.per_owner.emplace(std::string(owner), 0).first;
  }
  held->second += bytes;
  accounts.total += bytes;
  // The token is the release: it names the accounts, the owner and the bytes.
  auto release = [accounts = accounts_, owner = std::string(owner), bytes](const void*) {
    std::lock_guard lock(accounts->mutex);
    auto entry = accounts->per_owner.find(owner);
    entry->second -= bytes;
    if (entry->second == 0) {
      accounts->per_owner.erase(entry);
    }
    accounts->total -= bytes;
  };
  return std::shared_ptr<const void>(accounts_.get(), std::move(release));
}

bool BoundedWorker::has_room(std::string_view owner, std::size_t bytes) const {
  std::lock_guard lock(accounts_->mutex);
  auto held = accounts_->per_owner.find(owner);
  const std::size_t owner_bytes = held == accounts_->per_owner.end() ? 0 : held->second;
  return bytes <= limits_.per_owner - std::min(owner_bytes, limits_.per_owner) &&
         bytes <= limits_.total - std::min(accounts_->total, limits_.total);
}

std::size_t BoundedWorker::reserved(std::string_view owner) const {
  std::lock_guard lock(accounts_->mutex);
  auto held = accounts_->per_owner.find(owner);
  return held == accounts_->per_owner.end() ? 0 : held->second;
}

std::size_t BoundedWorker::reserved() const {
  std::lock_guard lock(accounts_->mutex);
  return accounts_->total;
}

void BoundedWorker::submit(std::string owner, Job job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) {
      return;
    }
    waiting_.push_back({std::move(owner), std::move(job)});
    if (!thread_.joinable()) {
      thread_ = std::thread([this] { work(); });
    }
  }
  wake_.notify_one();
}

void BoundedWorker::drop(std::string_view owner) {
  std::deque<Waiting> dropped;
  {
    std::lock_guard lock(mutex_);
    for (auto it = waiting_.begin(); it != waiting_.end();) {
      if (it->owner == owner) {
        dropped.push_back(std::move(*it));
        it = waiting_.erase(it);
      } else {
        ++it;
      }
    }
    if (running_owner_ == owner) {
      running_stop_.request_stop();
    }
  }
  dropped.clear();
}

void BoundedWorker::work() {
  prepare_current_thread(thread_name_);
  lower_current_thread_priority();
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (stopping_) {
      return;
    }
    Waiting next = std::move(waiting_.front());
    waiting_.pop_front();
    running_owner_ = std::move(next.owner);
    running_stop_ = std::stop_source();
    std::stop_token stop = running_stop_.get_token();
    lock.unlock();
    try {
      next.job(stop);
    } catch (...) {
      if (on_failure_) {
        on_failure_(std::current_exception());
      } else {
        throw;
      }
    }
    next.job = nullptr;  // its captures go outside the lock as well
    lock.lock();
    running_owner_.clear();
  }
}

}  // namespace kestrav
