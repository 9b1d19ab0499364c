#pragma once
// The trip of a large job through a BoundedWorker and back to the main thread.

#include <cstddef>
#include <functional>
#include <stop_token>
#include <string_view>

#include "base/bounded_worker.h"

namespace kestrav {

// Hands `work` to another thread for `owner`, then, unless the work was told to stop, runs
// `finish` on the main thread. Works are carried out one at a time, in the order they were handed
// over. False, with nothing handed over, when `bytes` would pass a bound.
using BackgroundWork =
    std::function<bool(std::string_view owner, std::size_t bytes,
                       std::function<void(std::stop_token)> work, std::function<void()> finish)>;

// Hands a task to the main thread.
using PostToMain = std::function<void(std::function<void()>)>;

// The trip through `worker`: the bytes count against its bounds until `finish` has run, or has
// been dropped unrun. Both must outlive every trip.
BackgroundWork bounded_hop(BoundedWorker& worker, PostToMain post);

}  // namespace kestrav
