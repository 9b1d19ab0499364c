#pragma once
// A worker's reading of a stream that only the main thread may touch, one piece at a time, so
// that the worker never holds more than the piece in hand.

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

#include "base/bounded_hop.h"
#include "base/result.h"

namespace kestrav {

// Main thread: the stream's next piece, empty at its end, or why it cannot be read.
using ReadPiece = std::function<Result<std::string>()>;

class PiecesFromMain {
 public:
  // `read` is called and destroyed only on the main thread, through `post`.
  PiecesFromMain(PostToMain post, ReadPiece read);
  ~PiecesFromMain();

  PiecesFromMain(const PiecesFromMain&) = delete;
  PiecesFromMain& operator=(const PiecesFromMain&) = delete;

  // Worker thread: the next piece, valid until the next call, once the main thread has read it.
  // A stop request ends the wait, with a failure.
  Result<std::string_view> next(std::stop_token stop);

 private:
  struct Exchange;
  PostToMain post_;
  std::shared_ptr<Exchange> exchange_;
  std::string held_;
};

}  // namespace kestrav
