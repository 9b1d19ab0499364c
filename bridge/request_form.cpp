#include "bridge/request_form.h"

#include <memory>
#include <optional>

#include "base/percent_decode.h"
#include "base/utf8.h"
#include "bridge/decimal.h"
#include "bridge/input_limits.h"
#include "bridge/json_text.h"
#include "bridge/mime_type.h"

namespace kestrav::bridge {

namespace {
constexpr std::string_view kJson = "application/json";
constexpr std::string_view kOctetStream = "application/octet-stream";

// A header value that must be present and visible ASCII.
Result<std::string_view> header_text(const http::Headers& headers, std::string_view name,
                                     const char* missing, const char* not_text) {
  const std::string* value = headers.find(name);
  if (value == nullptr) {
    return Failure{missing};
  }
  if (!http::is_visible_ascii(*value)) {
    return Failure{not_text};
  }
  return std::string_view(*value);
}

struct IdHeader {
  std::string_view name;
  const char* missing;
  const char* not_text;
  const char* not_number;
};
constexpr IdHeader kCallbackHeader{"Kestrav-Callback", "missing Kestrav-Callback header",
                                   "Kestrav callback header value must be a string",
                                   "Kestrav callback header value must be a numeric string"};
constexpr IdHeader kErrorHeader{"Kestrav-Error", "missing Kestrav-Error header",
                                "Kestrav error header value must be a string",
                                "Kestrav error header value must be a numeric string"};

Result<std::uint32_t> id_header(const http::Headers& headers, const IdHeader& header) {
  auto text = header_text(headers, header.name, header.missing, header.not_text);
  if (!text) {
    return Failure{text.error()};
  }
  if (auto id = parse_u32_decimal(*text)) {
    return *id;
  }
  return Failure{header.not_number};
}
}  // namespace

std::string command_key_from_uri(std::string_view uri) {
  std::string_view rest = uri;
  if (auto scheme_end = rest.find("://"); scheme_end != std::string_view::npos) {
    rest.remove_prefix(scheme_end + 3);
    auto path_start = rest.find_first_of("/?#");
    rest.remove_prefix(path_start == std::string_view::npos ? rest.size() : path_start);
  }
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (!rest.empty()) {
    rest.remove_prefix(1);
  }
  return utf8_lossy(percent_decode(rest));
}

Result<RequestHead> read_request_head(http::Request& request, UrlCache& origins) {
  std::string command_key = command_key_from_uri(request.uri);
  const http::Headers& headers = request.headers;

  std::optional<MimeType> mime;
  const std::string* content_type = headers.find("Content-Type");
  if (content_type != nullptr && http::is_visible_ascii(*content_type)) {
    mime = parse_mime_type(*content_type);
    if (!mime) {
      return Failure{"unknown content type"};
    }
  }

  auto invoke_key = header_text(headers, "Kestrav-Invoke-Key", "missing Kestrav-Invoke-Key header",
                                "Kestrav invoke key header value must be a string");
  if (!invoke_key) {
    return Failure{invoke_key.error()};
  }
  auto origin = header_text(headers, "Origin", "missing Origin header",
                            "Origin header value must be a string");
  if (!origin) {
    return Failure{origin.error()};
  }
  auto page_url = origins.parse(*origin);
  if (!page_url) {
    return Failure{"Origin header is not a valid URL"};
  }
  auto callback_id = id_header(headers, kCallbackHeader);
  if (!callback_id) {
    return Failure{callback_id.error()};
  }
  auto error_id = id_header(headers, kErrorHeader);
  if (!error_id) {
    return Failure{error_id.error()};
  }

  BodyKind body_kind = BodyKind::bytes;
  if (mime && mime->is("application", "json")) {
    body_kind = BodyKind::json;
  } else if (mime && !mime->is("application", "octet-stream")) {
    return Failure{"content type " + *content_type + " is not implemented"};
  }

  std::string invoke_key_text(*invoke_key);
  return RequestHead{
      .request =
          InvokeRequest{
              .command_key = std::move(command_key),
              .callback_id = *callback_id,
              .error_id = *error_id,
              .page_url = std::move(*page_url),
              .body = {},
              .headers = std::move(request.headers),
              .invoke_key = std::move(invoke_key_text),
          },
      .body_kind = body_kind,
  };
}

BodyReading body_reading(BodyKind kind, bool allowed) {
  if (allowed) {
    return BodyReading::keep;
  }
  return kind == BodyKind::bytes ? BodyReading::count : BodyReading::check_in_pieces;
}

Result<std::string> take_request_body(http::Request& request, BodyKind kind, http::BodyUse use) {
  const std::size_t limit = kind == BodyKind::bytes ? kMaxBytesBody : kMaxJsonText;
  Result<std::optional<std::string>> body = http::take_body(request, limit, use);
  if (!body) {
    return Failure{body.error()};
  }
  if (!*body) {
    return Failure{body_too_large_text(limit)};
  }
  return std::move(**body);
}

Result<InvokeBody> parse_request_body(std::string body, BodyKind kind, std::stop_token stop) {
  if (kind == BodyKind::bytes) {
    return InvokeBody{Bytes{std::move(body)}};
  }
  if (body.empty()) {
    return InvokeBody{nlohmann::json::object()};
  }
  JsonEvents passed_over;
  if (auto failure = read_json_events(body, passed_over, std::move(stop))) {
    return Failure{std::move(*failure)};
  }
  const std::size_t size = body.size();
  return InvokeBody{JsonText{share_text(std::move(body)), 0, size}};
}

http::Response invoke_result_answer(InvokeResult result) {
  http::Response response;
  switch (result.kind()) {
    case InvokeResult::Kind::ok_json:
      response.headers.append("Kestrav-Response", "ok");
      response.headers.append("Content-Type", std::string(kJson));
      response.body = result.take_body();
      break;
    case InvokeResult::Kind::ok_bytes:
      response.headers.append("Kestrav-Response", "ok");
      response.headers.append("Content-Type", std::string(kOctetStream));
      response.body = result.take_body();
      break;
    case InvokeResult::Kind::error:
      response.headers.append("Kestrav-Response", "error");
      response.headers.append("Content-Type", std::string(kJson));
      response.body =
          result.error_value().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      break;
  }
  return response;
}

http::Response options_answer() {
  http::Response response;
  response.headers.append("Access-Control-Allow-Headers", "*");
  return response;
}

void add_access_control_headers(http::Response& response) {
  response.headers.append("Access-Control-Allow-Origin", "*");
  response.headers.append("Access-Control-Expose-Headers", "Kestrav-Response");
}

}  // namespace kestrav::bridge
