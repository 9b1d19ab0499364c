#include "shell/win32/web_resource_rules.h"

#include <algorithm>

#include "base/ascii.h"

#include "base/scheme_address.h"

namespace kestrav::win32 {

std::string web_resource_filter(std::string_view scheme, bool use_https_scheme) {
  return http_form_prefix(scheme, use_https_scheme) + '*';
}

std::optional<std::string> intercepted_scheme(std::string_view uri,
                                              std::span<const std::string> schemes,
                                              bool use_https_scheme) {
  for (const std::string& scheme : schemes) {
    if (uri.starts_with(http_form_prefix(scheme, use_https_scheme))) {
      return scheme;
    }
  }
  return std::nullopt;
}

std::string rewrite_intercepted_uri(std::string_view uri, std::string_view scheme,
                                    bool use_https_scheme) {
  const std::string prefix = http_form_prefix(scheme, use_https_scheme);
  if (!uri.starts_with(prefix)) {
    return std::string(uri);
  }
  std::string rewritten(scheme);
  rewritten += "://";
  rewritten += uri.substr(prefix.size());
  return rewritten;
}

bool body_declared(const http::Headers& headers) {
  if (const std::string* length = headers.find("Content-Length")) {
    // Any digit but 0 makes it above zero; a length that is no number still says there is a body.
    return std::any_of(length->begin(), length->end(),
                       [](char c) { return c != '0' && c != ' ' && c != '\t'; });
  }
  const std::string* type = headers.find("Content-Type");
  if (type == nullptr) {
    return false;
  }
  std::string_view media = std::string_view(*type).substr(0, type->find(';'));
  while (!media.empty() && (media.back() == ' ' || media.back() == '\t')) {
    media.remove_suffix(1);
  }
  while (!media.empty() && (media.front() == ' ' || media.front() == '\t')) {
    media.remove_prefix(1);
  }
  return !ascii::equals_ignoring_case(media, "application/octet-stream");
}

std::string response_header_block(const http::Headers& headers) {
  std::string block;
  for (const http::Header& header : headers) {
    if (!block.empty()) {
      block += "\r\n";
    }
    block += header.name;
    block += ": ";
    block += header.value;
  }
  return block;
}

std::string_view reason_phrase(std::uint16_t status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 304:
      return "Not Modified";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 413:
      return "Payload Too Large";
    case 415:
      return "Unsupported Media Type";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 503:
      return "Service Unavailable";
    default:
      return "";
  }
}

}  // namespace kestrav::win32
