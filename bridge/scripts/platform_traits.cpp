#include "bridge/scripts/platform_traits.h"

namespace kestrav::bridge {

std::string custom_scheme_base(const PlatformTraits& traits, std::string_view scheme,
                               bool use_https_scheme) {
  std::string base;
  if (traits.http_scheme_form) {
    base = use_https_scheme ? "https://" : "http://";
    base += scheme;
    base += '.';
  } else {
    base = scheme;
    base += "://";
  }
  base += kLoopbackHost;
  return base;
}

}  // namespace kestrav::bridge
