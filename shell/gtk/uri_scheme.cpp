#include "shell/gtk/uri_scheme.h"

#include <memory>
#include <optional>
#include <utility>

namespace kestrav::gtk {
namespace {

void collect_header(const char* name, const char* value, gpointer headers) {
  static_cast<http::Headers*>(headers)->append(name, value);
}

Result<std::string> read_piece(GInputStream* stream) {
  if (stream == nullptr) {
    return std::string();
  }
  return http::read_body_piece([stream](char* data, std::size_t size) -> Result<std::size_t> {
    GError* error = nullptr;
    const gssize got = g_input_stream_read(stream, data, size, nullptr, &error);
    if (got < 0) {
      std::string why = error != nullptr ? error->message : "unknown error";
      g_clear_error(&error);
      return Failure{std::move(why)};
    }
    return static_cast<std::size_t>(got);
  });
}

}  // namespace

http::Request read_scheme_request(WebKitURISchemeRequest* request) {
  http::Request result;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  result.method = method != nullptr ? method : "GET";
  result.uri = webkit_uri_scheme_request_get_uri(request);
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(headers, collect_header, &result.headers);
  }
  // The reader holds the stream, so that it stays usable as long as the request record lives; it
  // is taken on the first read, as a request refused on its headers never reads its body.
  std::shared_ptr<WebKitURISchemeRequest> held(
      WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)),
      [](WebKitURISchemeRequest* object) { g_object_unref(object); });
  result.read_body = [held, stream = std::shared_ptr<GInputStream>()]() mutable {
    if (!stream) {
      stream.reset(webkit_uri_scheme_request_get_http_body(held.get()), [](GInputStream* object) {
        if (object != nullptr) {
          g_object_unref(object);
        }
      });
    }
    return read_piece(stream.get());
  };
  return result;
}

void finish_scheme_request(WebKitURISchemeRequest* request, http::Response response) {
  auto* body = new std::string(std::move(response.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer text) { delete static_cast<std::string*>(text); },
      body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* answer =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(answer, response.status, nullptr);
  if (const std::string* type = response.headers.find("Content-Type")) {
    webkit_uri_scheme_response_set_content_type(answer, type->c_str());
  }
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const http::Header& header : response.headers) {
    soup_message_headers_append(headers, header.name.c_str(), header.value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(answer, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, answer);
  g_object_unref(answer);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace kestrav::gtk
