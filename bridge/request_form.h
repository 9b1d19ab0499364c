#pragma once
// The request form: an HTTP POST to the IPC scheme, and the HTTP answers it gets.

#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>

#include "base/http.h"
#include "base/result.h"
#include "bridge/invoke.h"
#include "bridge/url_cache.h"

namespace kestrav::bridge {

enum class BodyKind { bytes, json };

// A POST with every header read; the body is not read yet.
struct RequestHead {
  InvokeRequest request;  // everything but the body
  BodyKind body_kind = BodyKind::bytes;
};

// Reads the headers of a POST, stopping at the first fault; the failure text is the body of the
// 500 answer. The headers are taken, the body is left in `request`.
Result<RequestHead> read_request_head(http::Request& request, UrlCache& origins);

// The body's bytes, taken from `request`; a body larger than its kind's bound
// (bridge/input_limits.h) is refused without being read to its end.
Result<std::string> take_request_body(http::Request& request, BodyKind kind,
                                      http::BodyUse use = http::BodyUse::keep);

// What a request does with its body: a refused request never uses its bytes, so raw bytes are
// only counted, and a JSON body, which must still be shown valid before the refusal, is checked
// piece by piece (bridge/unused_json_body.h).
enum class BodyReading { keep, count, check_in_pieces };
BodyReading body_reading(BodyKind kind, bool allowed);

// The body as its content type says. A JSON body is checked whole but not built (JsonText);
// nesting deeper than kMaxJsonDepth is refused before any of it is read. Any thread; a stop
// request ends the reading early, with a failure.
Result<InvokeBody> parse_request_body(std::string body, BodyKind kind, std::stop_token stop = {});

// The command key of an IPC address: its path without the leading "/", percent-decoded.
std::string command_key_from_uri(std::string_view uri);

// 200 with `Kestrav-Response` "ok" or "error".
http::Response invoke_result_answer(InvokeResult result);
http::Response options_answer();

// Every answer of the request form ends with these.
void add_access_control_headers(http::Response& response);

}  // namespace kestrav::bridge
