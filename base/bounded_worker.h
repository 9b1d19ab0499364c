#pragma once
// One worker thread for large jobs whose inputs are bounded in bytes, per owner and in all. A job
// is refused at once when its bytes would pass a bound; an owner's waiting jobs can be dropped,
// and the job under way can be asked to stop. Destroying the worker drops everything waiting,
// asks the running job to stop and joins the thread, so it never works through a backlog. The
// thread runs below normal priority (base/thread_setup.h): its jobs are large, and only their own
// requests wait for them.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

namespace kestrav {

class BoundedWorker {
 public:
  struct Limits {
    std::size_t per_owner = 0;
    std::size_t total = 0;
  };
  // Told to stop when its owner is dropped or the worker goes.
  using Job = std::function<void(std::stop_token)>;
  // Receives an exception that escaped a job, on the worker thread.
  using FailureHandler = std::function<void(std::exception_ptr)>;

  // The thread is prepared with `thread_name` (base/thread_setup.h), which must outlive the worker.
  BoundedWorker(const char* thread_name, Limits limits, FailureHandler on_failure);
  ~BoundedWorker();

  BoundedWorker(const BoundedWorker&) = delete;
  BoundedWorker& operator=(const BoundedWorker&) = delete;

  // Any thread. Reserves `bytes` for `owner`; they count against the bounds for as long as the
  // returned token lives, wherever it is carried. Empty when they would pass a bound; zero bytes
  // always get a token, which counts nothing.
  std::shared_ptr<const void> reserve(std::string_view owner, std::size_t bytes);

  // Any thread. Jobs run one at a time, in the order submitted.
  void submit(std::string owner, Job job);

  // Any thread. The owner's waiting jobs are destroyed without running (outside the lock), and
  // its running job is asked to stop.
  void drop(std::string_view owner);

  // Any thread. Whether `bytes` more for `owner` would be reserved now.
  bool has_room(std::string_view owner, std::size_t bytes) const;

  // The bytes reserved now: for the owner, and in all.
  std::size_t reserved(std::string_view owner) const;
  std::size_t reserved() const;

 private:
  struct Accounts;
  struct Waiting {
    std::string owner;
    Job job;
  };

  void work();

  const char* const thread_name_;
  const Limits limits_;
  const FailureHandler on_failure_;
  std::shared_ptr<Accounts> accounts_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Waiting> waiting_;
  std::string running_owner_;
  std::stop_source running_stop_;
  bool stopping_ = false;
  std::thread thread_;  // started on the first submit
};

}  // namespace kestrav
