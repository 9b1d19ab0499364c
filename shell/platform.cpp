#include "shell/platform.h"

namespace kestrav::platform {

std::string custom_scheme_base(const PlatformTraits& traits, std::string_view scheme,
                               bool use_https_scheme) {
  std::string base;
  if (traits.http_scheme_form) {
    base = use_https_scheme ? "https://" : "http://";
    base += scheme;
    base += ".localhost";
  } else {
    base = scheme;
    base += "://localhost";
  }
  return base;
}

}  // namespace kestrav::platform
