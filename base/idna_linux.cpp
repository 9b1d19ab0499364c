#include <idn2.h>

#include <cstdlib>
#include <memory>

#include "base/idna.h"

namespace kestrav::url {

std::optional<std::string> idna_to_ascii(std::string_view utf8_domain) {
  // The library reads a C string: an embedded NUL would cut the domain short.
  if (utf8_domain.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  std::string input(utf8_domain);
  char* output = nullptr;
  int rc = idn2_to_ascii_8z(input.c_str(), &output, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT);
  std::unique_ptr<char, decltype(&std::free)> owned(output, &std::free);
  if (rc != IDN2_OK || output == nullptr) {
    return std::nullopt;
  }
  return std::string(output);
}

}  // namespace kestrav::url
