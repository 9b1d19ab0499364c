#include "base/bounded_hop.h"

#include <memory>
#include <string>
#include <utility>

namespace kestrav {

BackgroundWork bounded_hop(BoundedWorker& worker, PostToMain post) {
  return [&worker, post = std::move(post)](std::string_view owner, std::size_t bytes,
                                           std::function<void(std::stop_token)> work,
                                           std::function<void()> finish) {
    auto reservation = worker.reserve(owner, bytes);
    if (!reservation) {
      return false;
    }
    worker.submit(std::string(owner), [post, reservation, work = std::move(work),
                                       finish = std::move(finish)](std::stop_token stop) mutable {
      work(stop);
      if (!stop.stop_requested()) {
        post([reservation, finish = std::move(finish)] { finish(); });
      }
    });
    return true;
  };
}

}  // namespace kestrav
