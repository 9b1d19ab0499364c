#include "bridge/unused_json_body.h"

#include <memory>
#include <stop_token>
#include <utility>

#include "base/pieces_from_main.h"
#include "bridge/input_limits.h"
#include "bridge/json_chunks.h"

namespace kestrav::bridge {

namespace {
// What was read on arrival: the text so far, and whether the body ended there, or failed.
struct Start {
  std::string text;
  std::optional<std::string> failure;
  bool ended = false;
};

// The body's pieces, failing with the size bound's text once they pass it, as a body read whole
// does.
http::BodyReader bounded(http::BodyReader read) {
  return [read = std::move(read), size = std::size_t{0}]() mutable -> Result<std::string> {
    Result<std::string> piece = read();
    if (piece && (*piece).size() > kMaxJsonText - size) {
      return Failure{body_too_large_text(kMaxJsonText)};
    }
    size += piece ? (*piece).size() : 0;
    return piece;
  };
}

Start read_start(const http::BodyReader& read, std::size_t up_to) {
  Start start;
  while (!start.ended && start.text.size() < up_to) {
    Result<std::string> piece = read();
    if (!piece) {
      start.failure = piece.error();
    } else {
      start.text += *piece;
    }
    start.ended = !piece || (*piece).empty();
  }
  return start;
}

// The start as one piece, then what `rest` reads.
JsonPieces start_then(const Start& start, JsonPieces rest) {
  return [&start, rest = std::move(rest), given = false]() mutable -> Result<std::string_view> {
    if (!std::exchange(given, true) && !start.text.empty()) {
      return std::string_view(start.text);
    }
    if (start.failure) {
      return Failure{*start.failure};
    }
    if (start.ended) {
      return std::string_view();
    }
    return rest();
  };
}
}  // namespace

bool check_unused_json_body(http::BodyReader read, std::size_t background_from,
                            const BackgroundWork& background, const PostToMain& post,
                            std::string_view owner,
                            std::function<void(std::optional<std::string>)> done) {
  read = bounded(std::move(read));
  auto start = std::make_shared<Start>(read_start(read, background_from));
  // No body is an empty object.
  if (start->ended && !start->failure && start->text.empty()) {
    done(std::nullopt);
    return true;
  }
  if (start->ended || !background || !post) {
    std::string held;
    done(check_json_pieces(start_then(*start, [&]() -> Result<std::string_view> {
      Result<std::string> piece = read();
      if (!piece) {
        return Failure{piece.error()};
      }
      held = std::move(*piece);
      return std::string_view(held);
    })));
    return true;
  }
  auto pieces = std::make_shared<PiecesFromMain>(post, std::move(read));
  auto failure = std::make_shared<std::optional<std::string>>();
  // Until it is read through, the rest of the body waits in the engine, up to the bound.
  return background(
      owner, kMaxJsonText,
      [start, pieces, failure](std::stop_token stop) {
        *failure = check_json_pieces(
            start_then(*start, [&pieces, stop] { return pieces->next(stop); }), stop);
      },
      [failure, done = std::move(done)]() mutable { done(std::move(*failure)); });
}

}  // namespace kestrav::bridge
