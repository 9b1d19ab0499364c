#include "base/pieces_from_main.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

namespace kestrav {

struct PiecesFromMain::Exchange {
  std::mutex mutex;
  std::condition_variable_any read_done;
  std::optional<Result<std::string>> piece;
  ReadPiece read;  // main thread only
};

PiecesFromMain::PiecesFromMain(PostToMain post, ReadPiece read)
    : post_(std::move(post)), exchange_(std::make_shared<Exchange>()) {
  exchange_->read = std::move(read);
}

PiecesFromMain::~PiecesFromMain() {
  // After any read still waiting, as tasks run in order: the stream's last reference may be
  // released only there.
  post_([exchange = std::move(exchange_)] { exchange->read = nullptr; });
}

Result<std::string_view> PiecesFromMain::next(std::stop_token stop) {
  // A read still on its way after a stop is left to land unasked for.
  if (stop.stop_requested()) {
    return Failure{"reading stopped"};
  }
  post_([exchange = exchange_] {
    Result<std::string> piece = exchange->read();
    std::lock_guard lock(exchange->mutex);
    exchange->piece = std::move(piece);
    exchange->read_done.notify_one();
  });
  std::unique_lock lock(exchange_->mutex);
  if (!exchange_->read_done.wait(lock, stop, [&] { return exchange_->piece.has_value(); })) {
    return Failure{"reading stopped"};
  }
  Result<std::string> piece = *std::exchange(exchange_->piece, std::nullopt);
  if (!piece) {
    return Failure{piece.error()};
  }
  held_ = std::move(*piece);
  return std::string_view(held_);
}

}  // namespace kestrav
