#include "base/pieces_from_main.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/base/main_loop.h"

namespace kestrav {
namespace {

using testing::MainLoop;

// Notes the thread it is destroyed on: the stream behind a reader must be released on the main
// thread.
struct ReleasedOn {
  std::thread::id* where;
  ~ReleasedOn() { *where = std::this_thread::get_id(); }
};

struct Reading {
  std::vector<Result<std::string>> pieces;  // handed out in order
  std::vector<std::string> got;
  std::string failure;
  std::vector<std::thread::id> read_on;
  std::thread::id released_on;
};

ReadPiece reader(Reading& reading) {
  auto released = std::make_shared<ReleasedOn>(ReleasedOn{&reading.released_on});
  return [&reading, released, at = std::size_t{0}]() mutable -> Result<std::string> {
    reading.read_on.push_back(std::this_thread::get_id());
    return reading.pieces.at(at++);
  };
}

TEST(PiecesFromMain, TheWorkerGetsEachPieceReadOnTheMainThread) {
  const std::vector<Result<std::string>> cases[] = {
      {std::string("ab"), std::string("c"), std::string()},
      {std::string("ab"), Failure{"cannot read the request body: gone"}},
  };
  for (const auto& pieces : cases) {
    MainLoop main;
    Reading reading;
    reading.pieces = pieces;
    std::atomic<bool> done = false;
    std::jthread worker([&](std::stop_token stop) {
      {
        PiecesFromMain from_main(main.poster(), reader(reading));
        for (;;) {
          auto piece = from_main.next(stop);
          if (!piece) {
            reading.failure = piece.error();
            break;
          }
          if (piece->empty()) {
            break;
          }
          reading.got.emplace_back(*piece);
        }
      }
      done = true;
      main.wake();
    });
    main.run_until([&] { return done.load(); });
    worker.join();

    std::vector<std::string> expected;
    for (const auto& piece : pieces) {
      if (piece && !piece->empty()) {
        expected.push_back(*piece);
      }
    }
    EXPECT_EQ(reading.got, expected);
    EXPECT_EQ(reading.failure, pieces.back().error());
    EXPECT_EQ(reading.read_on, std::vector(pieces.size(), std::this_thread::get_id()));
    EXPECT_EQ(reading.released_on, std::this_thread::get_id());
  }
}

// A worker told to stop does not wait on a main thread that is busy, or gone.
TEST(PiecesFromMain, StopEndsTheWait) {
  MainLoop main;
  Reading reading;
  reading.pieces = {std::string("late")};
  Result<std::string_view> piece = std::string_view();
  std::jthread worker([&](std::stop_token stop) {
    PiecesFromMain from_main(main.poster(), reader(reading));
    piece = from_main.next(stop);
  });
  main.wait_for_task();  // the read is asked for, and the main thread does not get to it
  worker.request_stop();
  worker.join();
  EXPECT_EQ(piece.error(), "reading stopped");
  // The read still on its way lands unasked, and the reader goes on the main thread after it.
  main.run_until([] { return true; });
  EXPECT_EQ(reading.read_on.size(), 1u);
  EXPECT_EQ(reading.released_on, std::this_thread::get_id());
}

}  // namespace
}  // namespace kestrav
