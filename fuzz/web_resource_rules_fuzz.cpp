// The Windows host's pure rules on outside text: which scheme an intercepted address belongs to,
// its rewrite, and the response header block made of the headers the web-view core lets through.
// A header can never add a line of its own.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/web_view_core.h"
#include "shell/win32/web_resource_rules.h"

using namespace kestrav;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  const std::vector<std::string> schemes = {"ipc", "asset", data.ConsumeRandomLengthString(8)};
  const bool https = data.ConsumeBool();
  const std::string uri = data.ConsumeRandomLengthString(256);
  if (auto scheme = win32::intercepted_scheme(uri, schemes, https)) {
    const std::string rewritten = win32::rewrite_intercepted_uri(uri, *scheme, https);
    if (!rewritten.starts_with(*scheme + "://")) {
      std::abort();
    }
  }

  http::Headers headers;
  while (data.remaining_bytes() > 0) {
    http::Header header{data.ConsumeRandomLengthString(16), data.ConsumeRandomLengthString(32)};
    if (platform::sendable_header(header)) {
      headers.append(std::move(header.name), std::move(header.value));
    }
  }
  const std::string block = win32::response_header_block(headers);
  // Lines are separated by CRLF only, and each one is a header that was given.
  std::size_t lines = block.empty() ? 0 : 1;
  for (std::size_t at = 0; (at = block.find_first_of("\r\n", at)) != std::string::npos; at += 2) {
    if (block.compare(at, 2, "\r\n") != 0) {
      std::abort();
    }
    ++lines;
  }
  if (lines > headers.size() || block.find('\0') != std::string::npos) {
    std::abort();
  }
  return 0;
}
