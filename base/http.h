#pragma once
// Plain HTTP request and response records shared by the scheme handlers and the backends.
// Header values are kept as raw bytes so that handlers can tell visible ASCII from anything else.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kestrav::http {

struct Header {
  std::string name;
  std::string value;
  bool operator==(const Header&) const = default;
};

// Ordered header list; lookups ignore ASCII case in names, as HTTP does.
class Headers {
 public:
  Headers() = default;
  Headers(std::initializer_list<Header> headers) : entries_(headers) {}

  void append(std::string name, std::string value);
  // Replaces the value of the first header with this name, or appends one.
  void set(std::string_view name, std::string value);
  // First value stored under this name, or nullptr.
  const std::string* find(std::string_view name) const;

  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  bool operator==(const Headers&) const = default;

 private:
  std::vector<Header> entries_;
};

// Whether a body's bytes are kept, or only counted: a body no one will use is still read to its
// end (or past its bound), so that its size and its stream's faults decide the answer as before.
enum class BodyUse { keep, count };

// The body's next piece, empty at its end, or why the engine's stream failed. Backends that hand
// bodies out on one thread only call it there.
using BodyReader = std::function<Result<std::string>()>;

// The body is a byte string: JSON text or raw bytes travel in it without conversion.
struct Request {
  std::string method;
  std::string uri;
  Headers headers;
  std::string body;
  // Set instead of `body` by backends that read bodies only when a handler asks for them.
  BodyReader read_body = nullptr;
};

// Fills at most `size` bytes at `data` from a body stream and says how many (none at its end), or
// why the stream failed.
using StreamRead = std::function<Result<std::size_t>(char* data, std::size_t size)>;

// The next piece of a body stream, read through `read`. A stream that fails midway is a failure,
// never a shorter body.
Result<std::string> read_body_piece(const StreamRead& read);

// The request's body as pieces: the reader's, or the held body cut in pieces. Either way the
// request keeps no body afterwards.
BodyReader take_body_pieces(Request& request);

// The request's body, moved out (empty when only counted), or nothing when it is longer than
// `limit` bytes, or the failure of its reader. Reading stops at the first piece past the bound.
Result<std::optional<std::string>> take_body(Request& request, std::size_t limit,
                                             BodyUse use = BodyUse::keep);

struct Response {
  std::uint16_t status = 200;
  Headers headers;
  std::string body;
};

// An answer of `status` whose body is `text`, as text/plain.
Response text_response(std::uint16_t status, std::string text);

// Delivers the answer to one request. Callable from any thread, at most once; a handler may also
// drop it unanswered.
using Respond = std::function<void(Response)>;

// True when every byte is visible ASCII (0x20 to 0x7E) or a horizontal tab.
bool is_visible_ascii(std::string_view value);

}  // namespace kestrav::http
