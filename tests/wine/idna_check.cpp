// The Windows host-name conversion under Wine. With "icu" the system folder holds the stand-in
// icu.dll (icu_standin.c): its answers are taken, less the errors the URL Standard ignores, and
// a long answer is fetched again into a larger buffer. With "fallback" there is no icu.dll (as on
// Windows before 10 version 1903, and in Wine): the system's own IDNA answers. Exit status 0
// when all hold.
#include <cstdio>
#include <optional>
#include <string>

#include "base/idna.h"

namespace {

int failures = 0;

void expect(std::string_view name, const std::optional<std::string>& expected) {
  const std::optional<std::string> got = kestrav::url::idna_to_ascii(name);
  if (got != expected) {
    std::fprintf(stderr, "FAILED: \"%.*s\" gave %s, expected %s\n", static_cast<int>(name.size()),
                 name.data(), got ? got->c_str() : "nothing",
                 expected ? expected->c_str() : "nothing");
    ++failures;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "icu") {
    expect("\xE2\x99\xA5.net", "xn--from-icu.net");
    expect("bidi.test", std::nullopt);
    expect("\xC3\xA9.example", std::nullopt);  // disallowed by the stand-in
    expect("\xC3\xA9" + std::string(120, 'a'), std::string(399, 'a'));
  } else if (mode == "fallback") {
    expect("\xC3\xA9.example", "xn--9ca.example");
  } else {
    std::fprintf(stderr, "usage: idna_check icu|fallback\n");
    return 2;
  }
  expect("\xFF.example", std::nullopt);  // not UTF-8
  if (failures == 0) {
    std::printf("host names (%s): as expected\n", mode.c_str());
  }
  return failures == 0 ? 0 : 1;
}
