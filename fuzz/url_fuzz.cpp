// Parses arbitrary bytes as a URL, alone and against a fixed base, and checks that the
// serialisation of every URL that parses reads back as the same URL.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "base/url.h"

namespace {

void check_round_trip(const kestrav::Url& url) {
  std::string href = url.href();
  kestrav::Result<kestrav::Url> again = kestrav::Url::parse(href);
  if (!again) {
    std::fprintf(stderr, "href does not parse again (%s): %s\n", again.error().c_str(),
                 href.c_str());
    std::abort();
  }
  if (again->href() != href) {
    std::fprintf(stderr, "href changes when parsed again:\n  %s\n  %s\n", href.c_str(),
                 again->href().c_str());
    std::abort();
  }
  // Reading the origin parses blob: paths a second time.
  (void)url.origin();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const kestrav::Url base =
      kestrav::Url::parse("https://user:pass@example.org:8080/a/b/c?q#f").value();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (kestrav::Result<kestrav::Url> url = kestrav::Url::parse(input)) {
    check_round_trip(*url);
  }
  if (kestrav::Result<kestrav::Url> url = kestrav::Url::parse(input, &base)) {
    check_round_trip(*url);
  }
  return 0;
}
