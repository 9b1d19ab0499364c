#include "bridge/scripts/platform_traits.h"

namespace kestrav::bridge {

std::string custom_scheme_origin(const PlatformTraits& platform, std::string_view scheme,
                                 bool use_https_scheme) {
  std::string origin;
  if (platform.scheme_form == SchemeForm::host_of_http) {
    origin = use_https_scheme ? "https://" : "http://";
    origin += scheme;
    origin += '.';
  } else {
    origin = scheme;
    origin += "://";
  }
  origin += kLoopbackHost;
  return origin;
}

}  // namespace kestrav::bridge
