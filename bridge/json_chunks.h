#pragma once
// Reading a JSON text that arrives in pieces, holding one piece at a time. Whole texts are read
// the same way, as one piece, so that the parser is in the program once.

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "base/result.h"
#include "bridge/json_text.h"

namespace kestrav::bridge {

// The text's next piece, valid until the next call: empty once the text has ended, a failure
// when it cannot be read on (its stream failed, it is over a size bound).
using JsonPieces = std::function<Result<std::string_view>()>;

// Reads the pieces to their end, past a fault in the text too, and fails as read_json_events
// fails on the whole text: the pieces' own failure first, then the scan's (nesting too deep, a
// NUL byte outside a string), then the parser's text. Nothing is built; memory grows with the
// nesting and the longest string, not with the text. Nothing when the text is valid. A stop
// request ends the reading early, with a failure.
std::optional<std::string> check_json_pieces(const JsonPieces& next, std::stop_token stop = {});

// The same reading into `events`.
std::optional<std::string> read_json_pieces(const JsonPieces& next, JsonEvents& events,
                                            std::stop_token stop = {}, JsonReading how = {});

// A whole text read as one piece, its failures placed in it (read_json_events).
std::optional<std::string> read_whole_json(std::string_view text, JsonEvents& events,
                                           std::stop_token stop, JsonReading how);

}  // namespace kestrav::bridge
